#pragma once
// Paste in a picture tab: the picture on the clipboard (this program's exact copy, or another program's bitmap)
// opens as a new untitled picture, which Save As puts into the archive. The picture in the tab is not touched.
class CPelioApp;

// An archive is open and the clipboard, as last seen, offers a picture.
bool CanPastePicture(CPelioApp& app);
// Opens the clipboard's picture as a new picture; a clipboard without a readable picture says so and
// changes nothing.
void PastePictureAsNew(CPelioApp& app);

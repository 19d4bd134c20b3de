#pragma once
// A message box shown modal and centred over the window it belongs to.
#include <wx/msgdlg.h>

// Shows `box` modal; once it is up it stands centred over its parent's top-level window. A window manager
// places a box as it likes when it thinks the parent is not on the screen (just restored from minimised), at
// the screen's lower edge, partly off it.
int ShowModalCentred(wxMessageDialog& box);

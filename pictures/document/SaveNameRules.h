#pragma once
// Which name a picture is saved under: when Save needs the dialog, what the dialog proposes, and the names no
// picture may take.
#include <string>
#include <string_view>

// Every special deposit of the archive (item details, tags, categories, in any folder and letter case) and the
// root; a picture saved there would destroy what the archive keeps in it.
bool IsRefusedSaveName(std::u16string_view path);

// True unless the path names a deposit and the picture's type (PictureFormat id) can be written as it is.
bool SaveNeedsName(std::u16string_view path, int pictureType);

// The extension a save of this type proposes: the type's own when it can be written, else ".png".
std::u16string SaveExtensionFor(int pictureType);

// The name the save dialog starts with: the deposit path with the extension of SaveExtensionFor; for an
// untitled document its title, or "UntitledImage" when the title holds a character a name cannot ("#%;/\").
std::u16string ProposeSaveName(std::u16string_view depositPath, std::u16string_view title, int pictureType);

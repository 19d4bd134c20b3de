#pragma once
// What the desktop says of the archive file: its type's description and icon (through GIO's content types).
#include <string>

#include <wx/bitmap.h>
#include <wx/string.h>

// The description of the file's sniffed type; "" when the file cannot be queried.
wxString GetShellTypeName(const std::string& path);
// The icon theme's picture for the file's type at `size`, or the library's archive icon.
wxBitmap GetArchiveFileIcon(const std::string& path, int size);

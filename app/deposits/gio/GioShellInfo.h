#pragma once
// The desktop's knowledge of files through GIO: type names from the shared MIME database, icons from the icon
// theme, thumbnails from the freedesktop thumbnail cache of this user.
#include <memory>
#include <string>

#include "app/deposits/ShellInfo.h"

// `iconTheme` names the icon theme to draw from; empty takes the desktop's (read on the UI thread) or Adwaita.
// `cacheFolder` is the thumbnail cache ("" = $XDG_CACHE_HOME/thumbnails).
std::unique_ptr<ShellInfo> MakeGioShellInfo(const std::string& iconTheme = {}, const std::string& cacheFolder = {});

// The value of the "Thumb::MTime" text of a PNG thumbnail and its "Thumb::URI"; false when the bytes are not a
// PNG or the text is missing. Bounds-checked: the bytes come from a shared cache.
bool ReadThumbnailStamp(const uint8_t* data, size_t size, std::string& uri, long long& mtime);

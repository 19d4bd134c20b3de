#pragma once
// The engine's last error as archive_bench prints it: the id and, from the English language library built
// beside the program (build/data), its message, with the system's reason where the message names one.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/base/LastError.h"
#include "engine/base/WideString.h"
#include "engine/volume/VolumeRewrite.h"
#include "platform/LanguageLibrary.h"
#include "platform/MessageFormat.h"

namespace archive_bench {

// Loads the English library built beside the program (build/data), once; false when it is not there.
inline bool LoadBuildLanguageLibrary() {
  static const bool loaded = [] {
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    std::string folder(exe, static_cast<size_t>(n));
    folder = folder.substr(0, folder.rfind('/'));
    folder = folder.substr(0, folder.rfind('/')) + "/data";
    std::string error;
    return LoadLanguageLibraryFile(folder, "cofrixENU.dll", error);
  }();
  return loaded;
}

inline std::string LastErrorText() {
  const bool loaded = LoadBuildLanguageLibrary();
  const uint32_t id = GetLastErrorId();
  std::string text = "error " + std::to_string(id);
  const std::u16string pattern = loaded ? LoadResourceText(id) : std::u16string();
  if (pattern.empty()) return text;
  const int reason = GetLastSystemError();
  // The message of a rewrite without room names the size it needs, not a reason.
  const std::u16string insert = id == kIdsNoRoomForRewrite ? FormatByteSize(LastRewriteRoomNeeded(), 2)
                                : Utf8ToUtf16(reason ? std::strerror(reason) : "unknown reason");
  const std::u16string message = FormatMessageText(pattern, {MessageArg(insert)});
  return text + ": " + Utf16ToUtf8(message);
}

// A failed step as archive_bench prints it: its error, and for an open the engine refused for the password, that
// the password is wrong (not the archive).
inline std::string FailureText(const char* what) {
  std::string text = LastErrorText();
  if (std::strcmp(what, "open") == 0 && GetLastErrorId() == kIdsAuthenticateFailed) text += ": the password is wrong";
  return text;
}

}  // namespace archive_bench

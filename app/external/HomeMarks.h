#pragma once
// A copy's note that its bytes are in the archive on the disk: the digest and size of the content its deposit
// held when the archive last reached the disk while the copy matched it. The note lies beside the copy, in the
// folder of the copy's own, so that a later start can tell a copy left behind that holds nothing new (it goes
// unasked) from one that may hold changes (it is offered to the user).
#include <cstdint>
#include <string>
#include <string_view>

#include "app/external/ExternalEdit.h"

inline constexpr std::string_view kHomeMarkName = ".home";
inline constexpr std::string_view kHomeMarkNewName = ".home.new";  // while it is written

// The note's name, or that of a note being written: never a copy's (CopyFileName).
inline bool IsHomeMarkName(std::string_view name) { return name == kHomeMarkName || name == kHomeMarkNewName; }

// Where the note of the copy at `copyPath` lies.
std::string HomeMarkPath(const std::string& copyPath);

// Replaces the note as one step (a new file renamed over the old); false (errno set) when it cannot be written.
bool WriteHomeMark(const std::string& copyPath, const FileStamp& home);

// True when the copy is a regular file whose size and digest are those its note names. Reads the copy only when
// its size matches.
bool CopyIsHome(const std::string& copyPath);

#pragma once
// A deposit opened in an external program: where it lives in which archive, its temporary copy, and what the
// copy looked like when it last matched the deposit.
#include <array>
#include <cstdint>
#include <string>

using Sha256Digest = std::array<uint8_t, 32>;

// What identifies a file's content cheaply (time and size) and surely (the digest).
struct FileStamp {
  int64_t modifiedNs = 0;
  uint64_t size = 0;
  Sha256Digest digest{};
};

struct ExternalEdit {
  std::u16string archiveFile;  // the archive this deposit belongs to
  std::u16string archivePath;  // absolute path of the deposit inside it
  std::string tempPath;        // the copy the external program works on
  FileStamp written;           // the copy as it matched the deposit
  FileStamp lastAsked;         // the copy when the user last declined to write it back
  bool unflushed = false;      // written into the archive, which has not reached the disk since
  bool rewrite = false;        // a flush after it was written failed: the reopened archive may not hold it
  bool readOnlyTold = false;   // the user was told that a read-only archive cannot take its changes
  bool homeMarked = false;     // the copy's note names `written` as on the disk (HomeMarks.h)
};

#pragma once
// Every change the engine makes to an archive file in place or to its journal goes through here, so that a test
// can stop them after a given number, the way a killed process stops: every later change is dropped unseen and
// reported as done, so the code carries on as if nothing happened while the files keep the state of the kill.
// A test can also make one of them fail the way a failing or full disk fails it.
#include <cstdint>
#include <string>

namespace file_changes {

// Reads `length` bytes; bytes past the end of the file read as zeros, as the archive reads them. Not a change.
bool ReadPadded(int fd, uint64_t offset, uint8_t* out, uint64_t length);

bool WriteAt(int fd, uint64_t offset, const uint8_t* data, uint64_t length);
bool Sync(int fd);
bool Truncate(int fd, uint64_t length);
bool PunchHole(int fd, uint64_t offset, uint64_t length);  // false when the file system cannot punch
// Opens the file for writing, making it (mode 0600) when missing; `created` tells which. -1 on failure.
int OpenOrCreate(const std::string& path, bool& created);
bool Remove(const std::string& path);                       // true when there was nothing to remove
bool Rename(const std::string& from, const std::string& to);  // replaces `to`
bool SyncFolderOf(const std::string& path);

// Tests: after `changes` more changes every change is dropped; with `tornLast` the last one is done only in
// part (the first half of a write). A negative count lets every change through again. With `losesUnsynced`,
// LoseUnsynced then undoes every change not yet synced, the way a power cut at the stop would.
void StopAfter(int64_t changes, bool tornLast = false, bool losesUnsynced = false);
// With `seed` non-zero, of the changes not yet synced a random choice of 4 KiB pieces stays, as a disk that
// writes back in any order keeps some of them; with 0 none stays.
void LoseUnsynced(uint32_t seed = 0);
bool Stopped();
uint64_t Count();  // changes made (or dropped) since the process started

// Tests: the call `n` from now (0 is the next) of any of the calls above that change a file or make it durable
// (writes, syncs, truncations, removals, renames, openings that may create) fails with `error`, and with
// `sticky` every call after it too. A negative `n` ends it.
void FailAt(int64_t n, int error, bool sticky = false);
uint64_t Calls();  // those calls made since the process started

// Tests: `hook` runs before each of those calls, on the thread that makes it (null: none), so that a test can
// hold a writer thread's changes back or see which thread makes them.
void BeforeEachCall(void (*hook)());

}  // namespace file_changes

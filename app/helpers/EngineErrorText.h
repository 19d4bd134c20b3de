#pragma once
// A failure the engine reported, in words: its message from the language library, with the system's reason
// where the message names one; "error N" only when the library has no text for it. The engine's last error
// lives per thread: these are made on the thread whose engine call failed.
#include <cstdint>
#include <string>

class ArchiveFileSystem;

std::u16string EngineErrorText(uint32_t id, int systemError);
// Of the last error this thread's engine calls left (GetLastErrorId, GetLastSystemError); empty when none.
std::u16string LastEngineErrorText();
// Why the archive's last change failed: after a failed write the first failure's reason (every later change is
// refused only because of it), otherwise the last error's text, and "cannot create" when there is none.
std::u16string ArchiveFailureReason(const ArchiveFileSystem& fs);
// The words of a failed write: `id` is one of a write's failures (disk full, a write error, a refusal after
// one), or any failure once a write failed; empty for other failures, whose own messages say what they are.
std::u16string WriteFailureText(const ArchiveFileSystem& fs, uint32_t id);
// The message for failure `id` of a change to the archive. After a failed write it names the reason, what was
// kept, and that closing and opening the archive again finishes its journal; otherwise EngineErrorText of `id`,
// with this thread's system error when `id` is the last error.
std::u16string ArchiveFailureText(const ArchiveFileSystem& fs, uint32_t id);

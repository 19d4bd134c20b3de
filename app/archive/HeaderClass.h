#pragma once
// What the plain header of a file says before anything is asked: is it an archive, can this program open it,
// and does it want a password.
#include <cstddef>
#include <cstdint>

enum class HeaderVerdict {
  kUnreadable,      // nothing was read: the open ends silently
  kNotArchive,      // the magic is missing (message 467)
  kUnknownVersion,  // authentication type or header cipher mode this program cannot open (message 506)
  kAccepted,
};

struct HeaderClass {
  HeaderVerdict verdict = HeaderVerdict::kUnreadable;
  uint8_t authType = 0;
  uint8_t cipherMode = 0;
  bool passwordEmpty = false;
};

// A pure function of the first `length` bytes of the file (at most the 768 of the header are looked at).
// Accepted: offline type 1 or header cipher mode 2, and a header cipher mode of 1, 2 or 3; the mode is
// checked here so that no password is asked for an archive that could not be deciphered anyway.
HeaderClass ClassifyHeader(const uint8_t* bytes, size_t length);

#pragma once
// Reading a temporary copy back whole and stamping it.
#include <cstdint>
#include <string>
#include <vector>

#include "app/external/ExternalEdit.h"

Sha256Digest Sha256Of(const uint8_t* data, size_t size);

// Reads the regular file (no symbolic link) whole; false when it cannot be opened, is not a regular file, a
// read fails, or it changed size or time while being read. errno tells why.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, FileStamp& stamp);
// Time and size only; false when the file is gone or not a regular file.
bool StatFile(const std::string& path, FileStamp& stamp);

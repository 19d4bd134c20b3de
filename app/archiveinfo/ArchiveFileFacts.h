#pragma once
// The archive file as a file of the desktop, for the property sheet's General page: what statx says of it,
// and the page's texts. A file system that keeps no creation time leaves that field empty.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ArchiveFileFacts {
  uint64_t size = 0;
  std::optional<int64_t> created;  // seconds since 1970, UTC
  int64_t modified = 0;
  int64_t accessed = 0;
  uint8_t attributes = 0;  // 0x01 read-only (not writable for us), 0x02 hidden (dot name), 0x20 archive
};

// False when the file cannot be looked at (the page then keeps its template texts).
bool ReadArchiveFileFacts(const std::string& path, ArchiveFileFacts& out);

struct GeneralPageTexts {
  std::u16string path, typeName, location, size, created, modified, accessed, attributes;
};

GeneralPageTexts FormatGeneralPage(std::u16string_view path, std::u16string_view typeName,
                                   const ArchiveFileFacts& facts);

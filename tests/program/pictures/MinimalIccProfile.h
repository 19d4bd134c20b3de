#pragma once
// Test fixtures' ICC profiles, made at run time rather than kept as files.
#include <cstdint>
#include <string>

namespace minimal_icc {

inline void PutBe32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(value >> shift);
}

// A small ICC profile of colour space `space` ("CMYK", "GRAY", "RGB "): the header, a description and a white
// point, which is all the tools read of it.
inline std::string MinimalIccProfile(const std::string& space) {
  std::string header(128, '\0');
  header.replace(8, 4, std::string("\x02\x10\x00\x00", 4));
  header.replace(12, 4, space == "CMYK" ? "prtr" : "mntr");
  header.replace(16, 4, space);
  header.replace(20, 4, "XYZ ");
  header.replace(36, 4, "acsp");
  header.replace(68, 12, std::string("\x00\x00\xF6\xD6\x00\x01\x00\x00\x00\x00\xD3\x2D", 12));
  std::string desc = "desc";
  desc.append(4, '\0');
  PutBe32(desc, 5);
  desc += std::string("test", 5);
  desc.append(4 + 4 + 2 + 1 + 67, '\0');
  std::string wtpt = "XYZ ";
  wtpt.append(4, '\0');
  wtpt += std::string("\x00\x00\xF6\xD6\x00\x01\x00\x00\x00\x00\xD3\x2D", 12);
  std::string table;
  PutBe32(table, 2);
  const uint32_t first = 128 + 4 + 2 * 12;
  const uint32_t second = first + uint32_t((desc.size() + 3) / 4 * 4);
  table += "desc", PutBe32(table, first), PutBe32(table, uint32_t(desc.size()));
  table += "wtpt", PutBe32(table, second), PutBe32(table, uint32_t(wtpt.size()));
  desc.resize((desc.size() + 3) / 4 * 4, '\0');
  std::string profile = header + table + desc + wtpt;
  std::string size;
  PutBe32(size, uint32_t(profile.size()));
  profile.replace(0, 4, size);
  return profile;
}

}  // namespace minimal_icc

using minimal_icc::MinimalIccProfile;

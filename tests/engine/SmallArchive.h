#pragma once
// A small archive on the disk for tests of damaged files and media: deposits "\f0.bin" .. stored one after the
// other, each of its own random bytes, and a folder "\sub" holding "\sub\g.bin".
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "StoredDepositInfo.h"
#include "VolumeFixture.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"

using StoredBytes = std::map<std::u16string, std::vector<uint8_t>>;

inline std::u16string NumberedDeposit(int i) { return u"\\f" + Utf8ToUtf16(std::to_string(i)) + u".bin"; }

inline StoredBytes MakeSmallArchive(const std::string& path, int count, size_t size) {
  StoredBytes stored;
  ArchiveFileSystem fs;
  EXPECT_TRUE(fs.Create(Utf8ToUtf16(path), kDefaultArchiveSize));
  EXPECT_TRUE(fs.SetPassword(u"pw"));
  EXPECT_TRUE(fs.CreateFolder(u"\\sub\\"));
  stored[u"\\sub\\g.bin"] = RandomBytes(size / 2 + 1, 99);
  for (int i = 0; i < count; ++i) stored[NumberedDeposit(i)] = RandomBytes(size, static_cast<uint32_t>(i + 1));
  for (const auto& [where, data] : stored) EXPECT_TRUE(fs.AddFileAt(where, StoredDepositInfo(where, data)));
  EXPECT_TRUE(fs.Close());
  return stored;
}

inline std::string QuotedPath(const std::string& path) { return "'" + path + "'"; }

/*
 * Gives each test a new archive in a temporary directory of its own, filled through the real file
 * system class, and closes and deletes it afterwards. Tests reach the open archive through `fs`
 * and the long folder path through `deep`.
 */
#pragma once
// A small real archive for the dialog's rules: a few deposits and folders, one of them deep.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"

class DepositArchiveFixture : public ::testing::Test {
 protected:
  static constexpr char16_t kDeepName[] =
      u"A folder whose name is long enough that a few of them make a path past 260 units";

  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/cofrix-depdlg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(fs.Create(Utf8ToUtf16(dir_ + "/t.cxa"), kDefaultArchiveSize));
    for (const char16_t* folder : {u"\\Photos\\Old\\", u"\\Empty\\"}) ASSERT_TRUE(fs.CreateFolder(folder));
    for (const char16_t* deposit : {u"\\a.jpg", u"\\my pic.jpg", u"\\README", u"\\Photos\\b.png"})
      AddDeposit(deposit);
    deep.assign(1, u'\\');
    // The name has 80 units, so the path comes to 1 + 4 * 81 = 325; three levels would stop at
    // 244, short of 260.
    for (int i = 0; i < 4; ++i) deep.append(kDeepName).append(u"\\");
    ASSERT_TRUE(fs.CreateFolder(deep));
  }
  void TearDown() override {
    fs.Close();
    std::filesystem::remove_all(dir_);
  }

  void AddDeposit(const std::u16string& path) {
    DepositInfo info;
    info.path = path;
    // Only a pointer is handed over; the bytes belong to the fixture.
    info.data = bytes_.data();
    info.size = bytes_.size();
    info.attributes = 0x20;
    ASSERT_TRUE(fs.AddFileAt(path, info));
  }

  ArchiveFileSystem fs;
  std::u16string deep;  // an existing folder path of more than 260 units, one trailing "\"

 private:
  std::string dir_;
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(100, 7);
};

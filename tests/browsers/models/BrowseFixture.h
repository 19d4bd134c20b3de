// An archive made with the engine for the browser tests: folders \A\, \A\C\, \b\, \b\f\, \b\é\ and \ä\; y.txt in
// the root, x.jpg and p.jpg in \A\, another p.jpg in \b\.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"

// GoogleTest builds a new fixture object for each test, so changes a test makes to its archive
// don't reach the next one.
class BrowseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the X's in place; m_folder is therefore set only
    // afterwards.
    char pattern[] = "/tmp/cofrix-browse-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    const std::string file = (m_folder / "fixture.cxa").string();
    // Widens byte by byte, which is right only while the path is plain ASCII.
    ASSERT_TRUE(fs.Create(std::u16string(file.begin(), file.end()), kDefaultArchiveSize));
    for (const char16_t* folder : {u"\\A", u"\\A\\C", u"\\b", u"\\b\\f", u"\\b\\\u00e9", u"\\\u00e4"}) AddFolder(folder);
    AddDeposit(u"\\y.txt", "why", 20);
    AddDeposit(u"\\A\\x.jpg", "x picture bytes", 30);
    AddDeposit(u"\\A\\p.jpg", "p picture", 10);
    AddDeposit(u"\\b\\p.jpg", "another p", 40);
  }
  void TearDown() override {
    // Closed first, as the archive file lies inside the folder being removed.
    fs.Close();
    std::filesystem::remove_all(m_folder);
  }

  void AddFolder(std::u16string_view path) {
    DepositInfo info;
    info.path = std::u16string(path);
    info.attributes = 0x10;
    info.typeName = u"folder";
    ASSERT_TRUE(fs.CreateFolder(std::u16string(path) + u"\\"));
    ASSERT_TRUE(fs.SetItemDetail(path, info));
  }
  void AddDeposit(std::u16string_view path, const std::string& bytes, uint64_t written,
                  const std::vector<uint8_t>& thumbnail = {}) {
    DepositInfo info;
    // Points into the caller's bytes, as does the thumbnail below; both outlive the AddFileAt
    // call.
    info.data = reinterpret_cast<const uint8_t*>(bytes.data());
    info.size = bytes.size();
    info.attributes = 0x20;
    info.typeName = path.ends_with(u".jpg") ? u"JPEG image" : u"text";
    // One value fills all three times, so x.jpg has 30 throughout.
    info.lastWrite = info.creation = info.lastAccess = written;
    info.thumbnail = thumbnail.empty() ? nullptr : thumbnail.data();
    info.thumbnailLength = uint32_t(thumbnail.size());
    ASSERT_TRUE(fs.AddFileAt(path, info));
  }

  std::filesystem::path m_folder;
  ArchiveFileSystem fs;
};

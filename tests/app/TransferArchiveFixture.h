/*
 * Gives transfer tests a filled source archive and an empty target, both real files in a temporary
 * folder of their own. SetUp creates them and Put stores deposits whose patterned data comes from
 * Bytes, so that pasted contents can be compared byte for byte. Offer turns a selection into an
 * in-memory payload, Drop takes a format out of it, and Read fetches a whole deposit for checking.
 * TearDown closes both archives before it deletes the folder.
 */
#pragma once
// Two fresh archives in a private folder; the first holds \Photos\a.jpg, \Photos\Trip\x.png and
// \Photos\Trip\Deep\y.txt (empty).
#include "app/transfer/DepositContents.h"
#include "app/transfer/DepositPaste.h"
#include "app/transfer/DepositTransfer.h"
#include "app/transfer/TransferFormats.h"
#include "engine/base/DepositPath.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// Each byte is seed + 7 * i modulo 256, so Bytes(3, 1) is 1, 8, 15. The pattern repeats after 256
// bytes: data shifted by a multiple of 256 looks unchanged.
inline std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

class TransferArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cofrix-paste-XXXXXX";
    // mkdtemp writes the final name into the array, which is why pattern is a writable copy and is
    // read only afterwards.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    source_ = Open("a.cxa");
    other_ = Open("b.cxa");
    ASSERT_TRUE(source_->CreateFolder(u"\\Photos\\Trip\\Deep\\"));
    Put(*source_, u"\\Photos\\a.jpg", Bytes(1000, 1), 50, 20);
    Put(*source_, u"\\Photos\\Trip\\x.png", Bytes(3000, 2), 0, 0);
    Put(*source_, u"\\Photos\\Trip\\Deep\\y.txt", {}, 0, 0);
  }
  void TearDown() override {
    source_.reset();
    other_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::unique_ptr<ArchiveFileSystem> Open(const std::string& name) {
    auto fs = std::make_unique<ArchiveFileSystem>();
    const std::string path = dir_ + "/" + name;
    // Widening byte by byte is right only for ASCII, which this path is.
    EXPECT_TRUE(fs->Create(std::u16string(path.begin(), path.end()), kDefaultArchiveSize));
    EXPECT_TRUE(fs->SetPassword(u"pw"));
    return fs;
  }

  static void Put(ArchiveFileSystem& fs, std::u16string_view path, const std::vector<uint8_t>& data, uint32_t thumb,
                  uint32_t icon) {
    const std::vector<uint8_t> t(thumb, 0x11), i(icon, 0x22);
    DepositInfo info;
    // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes the
    // name.
    info.name = std::u16string(path.substr(path.rfind(u'\\') + 1));
    // info only points at data, t and i, so they must live until both calls below return.
    info.data = data.empty() ? nullptr : data.data();
    info.size = data.size();
    info.attributes = 0x20;
    info.creation = 1700000000;
    info.typeName = u"Some type";
    info.thumbnail = t.empty() ? nullptr : t.data();
    info.thumbnailLength = thumb;
    info.icon = i.empty() ? nullptr : i.data();
    info.iconLength = icon;
    ASSERT_TRUE(WriteDeposit(fs, path, info));
    ASSERT_TRUE(fs.SetItemDetail(path, info));
  }

  // What a copy of `selection` from `folder` of the source archive offers.
  DropPayload Offer(const std::vector<std::u16string>& selection, std::u16string_view folder) {
    // Descriptors and contents are all built from this one list, which keeps them about the same
    // items.
    const DepositTransferList list = CollectDepositTransfer(*source_, selection);
    DepositDescriptorBlocks blocks;
    EXPECT_EQ(MakeDepositDescriptorBlocks(list, folder, blocks), TransferError::kNone);
    DropPayload payload;
    std::vector<uint8_t> contents, shell;
    EXPECT_TRUE(RenderDepositContents(*source_, list, contents));
    EXPECT_TRUE(RenderShellContents(*source_, list, shell));
    payload.formats = {{kFormatDepositDescriptor, blocks.program},
                       {kFormatDepositContents, contents},
                       {kFormatShellDescriptor, blocks.shell},
                       {kFormatShellContents, shell}};
    return payload;
  }

  static std::vector<uint8_t> Read(ArchiveFileSystem& fs, std::u16string_view path) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(ReadWholeDeposit(fs, path, out)) << std::string(path.begin(), path.end());
    return out;
  }

  static void Drop(DropPayload& payload, const char* format) {
    std::erase_if(payload.formats, [&](const auto& f) { return f.first == format; });
  }

  std::string dir_;
  std::unique_ptr<ArchiveFileSystem> source_, other_;
};


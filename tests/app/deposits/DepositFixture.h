#pragma once
// An archive in a private temporary folder with a disk folder beside it, a desktop that answers from tables,
// bitmaps of one colour each, and questions answered from a script.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/deposits/DepositQuestions.h"
#include "app/deposits/DepositRecords.h"
#include "app/deposits/ShellInfo.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/tree/FolderTree.h"
#include "imaging/Picture.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

inline std::unique_ptr<CPicture> SolidPicture(uint32_t w, uint32_t h, uint32_t rgb, int alpha = -1) {
  auto picture = std::make_unique<CPicture>();
  picture->Create(w, h, alpha < 0 ? 24 : 32);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = picture->GetRow(y);
    for (uint32_t x = 0; x < w; ++x) {
      *row++ = rgb & 0xFF;
      *row++ = (rgb >> 8) & 0xFF;
      *row++ = (rgb >> 16) & 0xFF;
      if (alpha >= 0) *row++ = static_cast<uint8_t>(alpha);
    }
  }
  return picture;
}

// Colour of the top-left pixel of encoded picture bytes (PNG), -1 when they do not decode.
inline int64_t TopLeftColour(const std::vector<uint8_t>& bytes, uint32_t* width = nullptr, uint32_t* height = nullptr) {
  CPicture picture;
  if (bytes.empty() || !DecodePicture(kFormatPng, bytes.data(), bytes.size(), picture)) return -1;
  if (width) *width = picture.GetWidth();
  if (height) *height = picture.GetHeight();
  const RgbQuad c = picture.GetPixelColor(0, 0);
  return (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
}

// The type name is "type of NAME", icons are 4x4 (small) or 48x48 (large) of a colour per extension, and the
// cached thumbnails are what the test put in.
class FakeShellInfo : public ShellInfo {
 public:
  std::map<std::string, std::unique_ptr<CPicture>> thumbnails;  // by disk path
  std::vector<std::u16string> iconNames;                        // every name an icon was asked for

  static uint32_t ColourOf(std::u16string_view name, bool isFolder) {
    if (isFolder) return 0x00AA00;
    uint32_t h = 0x123456;
    for (char16_t c : FileExtension(name)) h = h * 31 + c;
    return h & 0xFFFFFF;
  }
  std::u16string TypeName(std::u16string_view name, bool isFolder) override {
    return (isFolder ? u"folder " : u"type of ") + std::u16string(name);
  }
  std::unique_ptr<CPicture> TypeIcon(std::u16string_view name, bool isFolder, bool large) override {
    iconNames.emplace_back(name);
    return SolidPicture(large ? 48 : 4, large ? 48 : 4, ColourOf(name, isFolder));
  }
  std::unique_ptr<CPicture> CachedThumbnail(const std::string& diskPath) override {
    auto it = thumbnails.find(diskPath);
    if (it == thumbnails.end()) return nullptr;
    auto copy = std::make_unique<CPicture>();
    *copy = *it->second;
    return copy;
  }
};

// Every bitmap is 8x8 of the colour 0x010000 * (id % 256) + id / 256; the video mark is opaque red.
inline uint32_t BitmapColour(uint16_t id) { return (uint32_t(id % 256) << 16) | (id / 256); }
inline std::unique_ptr<CPicture> FakeBitmap(uint16_t id, bool withAlpha) {
  if (id == kVideoOverlayBitmap) return SolidPicture(16, 16, 0xFF0000, withAlpha ? 255 : -1);
  return SolidPicture(8, 8, BitmapColour(id));
}

class ScriptedQuestions : public DepositQuestions {
 public:
  struct Asked {
    std::string kind;
    std::u16string text;
  };
  struct Answer {
    int result = kAnswerYes;
    bool all = false;
  };
  std::deque<Answer> answers;
  std::vector<Asked> asked;
  struct Shown {
    uint32_t id;
    std::vector<std::u16string> args;
  };
  std::vector<Shown> messages;
  int messageResult = kAnswerOk;
  std::string folder;  // what ChooseFolder picks; empty cancels

  int ConfirmDepositReplace(std::u16string_view name, const ReplaceSide&, const ReplaceSide&, bool& all) override {
    return Next("deposit", name, all);
  }
  int ConfirmFolderReplace(std::u16string_view path, bool category, bool& all) override {
    return Next(category ? "category" : "folder", path, all);
  }
  int Message(uint32_t id, const std::vector<std::u16string>& args, long) override {
    messages.push_back({id, args});
    return messageResult;
  }
  bool ChooseFolder(uint32_t, const std::string&, std::string& chosen) override {
    asked.push_back({"choose folder", {}});
    chosen = folder;
    return !folder.empty();
  }

 private:
  int Next(const char* kind, std::u16string_view text, bool& all) {
    asked.push_back({kind, std::u16string(text)});
    if (answers.empty()) {
      ADD_FAILURE() << "unscripted question: " << kind << " " << Utf16ToUtf8(text);
      return kAnswerCancel;
    }
    const Answer a = answers.front();
    answers.pop_front();
    all = a.all;
    return a.result;
  }
};

// Without the capabilities that let root read anything, for a file made unreadable by its mode. This thread
// only; restored when it goes.
class NoFileAccessOverride {
 public:
  NoFileAccessOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~NoFileAccessOverride() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

class DepositFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cofrix-deposits-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    disk_ = dir_ + "/disk";
    ASSERT_EQ(::mkdir(disk_.c_str(), 0700), 0);
    archiveFile_ = dir_ + "/test.cxa";
    ASSERT_TRUE(fs_.Create(Utf8ToUtf16(archiveFile_), kDefaultArchiveSize));
  }
  void TearDown() override {
    if (fs_.IsOpen()) fs_.Close();
    std::filesystem::remove_all(dir_);
  }

  static void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  void MakeFolders(std::initializer_list<const char*> folders) {
    for (const char* f : folders) ASSERT_EQ(::mkdir((disk_ + "/" + f).c_str(), 0700), 0) << f;
  }
  std::string Deposit(std::u16string_view path) {
    std::vector<uint8_t> bytes;
    fs_.ReadDeposit(path, bytes);
    return std::string(bytes.begin(), bytes.end());
  }
  bool HasEntry(std::u16string_view path) {
    fs_.FolderExists(u"\\");  // brings a stale tree up to date
    return FindNode(fs_.root.get(), path) != nullptr;
  }
  // Closes and opens the archive again, as a later run would see it.
  void Reopen() {
    ASSERT_TRUE(fs_.Close());
    ASSERT_TRUE(fs_.Open(Utf8ToUtf16(archiveFile_)));
  }

  std::string dir_, disk_, archiveFile_;
  ArchiveFileSystem fs_;
  FakeShellInfo shell_;
  CDepositRecords records_{shell_, FakeBitmap};
  ScriptedQuestions questions_;
};

/*
 * Gives each test its own archive on disk and takes it down again afterwards. A picture is made as
 * a file by Picture, copied into the archive by AddFile, and reaches the model once a test selects
 * that deposit. Value then looks up a row of the result, so the selection has to come first. The
 * model is built on the host, which points at the fixture's archive unless a test swaps it.
 */
#pragma once
// An archive in a temporary folder with pictures that exiftool writes at test time, a recording host and
// the rows model over them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <exempi/xmp.h>

#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "pictures/properties/PropertiesModel.h"
#include "platform/LanguageLibrary.h"

// The archive is borrowed, not owned. Tests clear `writable` to have writes refused and count
// `messages` to see what was reported.
struct RecordingHost : IPropertiesHost {
  ArchiveFileSystem* fs = nullptr;
  bool writable = true;
  std::vector<std::u16string> messages;
  ArchiveFileSystem* Archive() override { return fs; }
  bool CanWriteArchive() override { return writable; }
  void ShowMessage(const std::u16string& text) override { messages.push_back(text); }
};

struct XmpToolkit : ::testing::Environment {
  void SetUp() override { ASSERT_TRUE(xmp_init()); }
  void TearDown() override { xmp_terminate(); }
};
// Being inline, this is one variable for all including sources, so the toolkit is registered once,
// before main; googletest deletes the environment.
inline const auto* const kXmpToolkit = ::testing::AddGlobalTestEnvironment(new XmpToolkit);

class PropertiesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadLanguageLibraryFile(COFRIX_DATA_DIR, "cofrixENU.dll", error)) << error;
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/cofrix-properties-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    archive_ = Utf8ToUtf16(dir_ + "/p.cxa");
    ASSERT_TRUE(fs_.Create(archive_, kDefaultArchiveSize));
    ASSERT_TRUE(fs_.CreateFolder(u"\\pics\\"));
    host_.fs = &fs_;
  }
  void TearDown() override {
    // The model goes before the archive it works on is closed; a test may have closed that
    // already.
    model_.reset();
    if (fs_.IsOpen()) fs_.Close();
    std::filesystem::remove_all(dir_);
    SetResourceLibrary(nullptr);
  }

  // A gray JPEG (or another format by the name's extension) with exiftool's arguments applied.
  std::string Picture(const std::string& name, const std::string& exiftool, const std::string& size = "64x48") {
    // The name is quoted for the shell but the exiftool arguments are not, so one string can carry
    // several options.
    const std::string path = dir_ + "/" + name;
    EXPECT_EQ(std::system(("convert -size " + size + " xc:gray '" + path + "'").c_str()), 0);
    if (!exiftool.empty()) {
      const std::string command = "exiftool -q -q -overwrite_original " + exiftool + " '" + path + "'";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    return path;
  }
  void AddBytes(const std::u16string& name, const std::string& bytes) {
    DepositInfo info;
    info.path = name;
    info.data = reinterpret_cast<const uint8_t*>(bytes.data());
    info.size = bytes.size();
    info.attributes = 0x20;
    // Fixed times make a replacement of equal length look unchanged by size and times.
    info.lastWrite = info.creation = info.lastAccess = 86400;
    ASSERT_TRUE(fs_.AddFile(info, std::u16string_view(u"\\pics\\")));
  }
  void AddFile(const std::u16string& name, const std::string& diskPath) {
    std::ifstream in(diskPath, std::ios::binary);
    AddBytes(name, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  CPropertiesModel& Model() {
    // Made on first use, so a test can install its own model beforehand, or reset it to start
    // without cached rows.
    if (!model_) model_ = std::make_unique<CPropertiesModel>(host_);
    return *model_;
  }
  // The value of the row with this group and label in the tab; "<none>" when there is no such row.
  std::u16string Value(PropertyTab tab, const std::u16string& group, const std::u16string& label) {
    for (const PropertyRow& row : Model().Rows(tab))
      if (row.group == group && row.label == label) return row.value;
    return u"<none>";
  }

  std::string dir_;
  std::u16string archive_;
  ArchiveFileSystem fs_;
  RecordingHost host_;
  std::unique_ptr<CPropertiesModel> model_;
};

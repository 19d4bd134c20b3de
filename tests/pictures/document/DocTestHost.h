#pragma once
// A picture document's surroundings for tests: a real archive in a private folder, recorded messages, status
// texts and progress, scripted save-dialog answers, and a UI queue the test pumps itself.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <condition_variable>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/deposits/DepositRecords.h"
#include "engine/base/ArchiveTime.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "pictures/document/PelioDoc.h"
#include "pictures/document/PictureDocHost.h"

struct ShownMessage {
  uint32_t id;
  std::vector<std::u16string> inserts;
};

class DocTestHost : public IPictureDocHost {
 public:
  ArchiveFileSystem& Archive() override { return fs; }
  std::unique_ptr<EngineLease> LeaseEngine() override {
    return workerRuns ? nullptr : std::make_unique<EngineLease>();
  }
  PictureOptions CurrentPictureOptions() override { return options; }
  void ShowMessage(uint32_t id, DocMessageIcon, const std::vector<std::u16string>& inserts) override {
    messages.push_back({id, inserts});
    busyAtMessages.push_back(busy);
  }
  bool AskSaveName(std::u16string& name, uint32_t titleId) override {
    proposals.push_back(name);
    titles.push_back(titleId);
    if (answers.empty()) return false;
    name = answers.front();
    answers.pop_front();
    return true;
  }
  void DescribeNewDeposit(std::u16string_view path, FilledDeposit& out) override {
    out.info.name = FileNamePart(path);
    out.info.typeName = u"Picture";
    out.info.creation = ArchiveTimeNow();
  }
  void DepositChanged(std::u16string_view path) override { changed.emplace_back(path); }
  void SetStatusText(int pane, const std::u16string& text) override { status[pane] = text; }
  void ShowProgress(int percent) override { progress.push_back(percent); }
  void ResetProgress() override { progress.push_back(0); }
  void ShowBusy(bool on) override { busy += on ? 1 : -1; }
  bool IsFrameFullScreenOrMaximised() const override { return false; }
  void OpenNeighbourDeposit(bool next) override { neighbours.push_back(next); }
  void RunCommand(int commandId) override { commands.push_back(commandId); }
  void PostToUi(std::function<void()> task) override {
    {
      const std::lock_guard<std::mutex> lock(queueMutex_);
      queue_.push_back(std::move(task));
    }
    queued_.notify_all();
  }

  // Runs posted tasks until `done` holds; each wait is for a posted task, never for a time.
  template <typename Done>
  void PumpUntil(Done done) {
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(queueMutex_);
        queued_.wait(lock, [this] { return !queue_.empty(); });
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }
  // Runs what is queued now, without waiting.
  void Drain() {
    for (;;) {
      std::function<void()> task;
      {
        const std::lock_guard<std::mutex> lock(queueMutex_);
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }
  std::vector<uint32_t> MessageIds() const {
    std::vector<uint32_t> ids;
    for (const ShownMessage& m : messages) ids.push_back(m.id);
    return ids;
  }

  ArchiveFileSystem fs;
  PictureOptions options;
  bool workerRuns = false;
  std::vector<ShownMessage> messages;
  std::deque<std::u16string> answers;
  std::vector<std::u16string> proposals;
  std::vector<uint32_t> titles;
  std::vector<std::u16string> changed;
  std::map<int, std::u16string> status;
  std::vector<int> progress;
  int busy = 0;  // wait cursors shown and not yet ended
  std::vector<int> busyAtMessages;  // `busy` as each message came
  std::vector<bool> neighbours;
  std::vector<int> commands;

 private:
  std::mutex queueMutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> queue_;
};

// An open archive in a private folder, with the host and helpers to store and read pictures.
// A command's output, or empty when it failed.
inline std::string CommandOutput(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  return pclose(pipe) == 0 ? text : std::string();
}

// exiftool's short listing of the `tags` asked for ("-Make -Model ..."): tag name to value.
inline std::map<std::string, std::string> ExiftoolTags(const std::string& path, const std::string& tags) {
  std::map<std::string, std::string> found;
  const std::string text = CommandOutput("exiftool -s -charset iptc=UTF8 " + tags + " '" + path + "'");
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon), value = line.substr(colon + 1);
    name.erase(name.find_last_not_of(' ') + 1);
    value.erase(0, value.find_first_not_of(' '));
    found[name] = value;
  }
  return found;
}

class DocFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cofrix-picdoc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    archivePath_ = dir_ + "/pictures.cxa";
    ASSERT_TRUE(host.fs.Create(Utf8ToUtf16(archivePath_), kMinArchiveSize));
  }
  void TearDown() override {
    if (host.fs.IsOpen()) host.fs.Close();
    std::filesystem::remove_all(dir_);
  }

  // A picture whose pixels say where they are, so any turn or crop shows.
  static CPicture Gradient(uint32_t width, uint32_t height) {
    CPicture picture;
    EXPECT_TRUE(picture.Create(width, height, 24));
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        picture.SetPixelColor(x, y, RgbQuad{uint8_t(x * 7), uint8_t(y * 5), uint8_t((x + y) * 3), 255});
    return picture;
  }
  static std::vector<uint8_t> Encode(const CPicture& picture, int format) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(EncodePicture(picture, format, bytes)) << GetPictureError();
    return bytes;
  }
  // A large picture made fast: every row the same stripes.
  static CPicture Striped(uint32_t width, uint32_t height) {
    CPicture picture;
    EXPECT_TRUE(picture.Create(width, height, 24));
    for (size_t i = 0; i < picture.GetStride(); ++i) picture.GetRow(0)[i] = uint8_t(i * 13);
    for (uint32_t y = 1; y < height; ++y) std::copy_n(picture.GetRow(0), picture.GetStride(), picture.GetRow(y));
    return picture;
  }
  void Store(const std::u16string& path, const std::vector<uint8_t>& bytes, uint8_t attributes = 0x20) {
    DepositInfo info;
    info.size = bytes.size();
    info.attributes = attributes;
    info.name = FileNamePart(path);
    info.creation = info.lastWrite = info.lastAccess = 1700000000;
    ASSERT_TRUE(host.fs.ReplaceDepositFrom(path, info, [&bytes](uint64_t offset, uint8_t* out, uint64_t length) {
      std::copy_n(bytes.data() + offset, length, out);
      return true;
    }));
    ASSERT_TRUE(host.fs.SetItemDetail(path, info));
  }
  std::vector<uint8_t> Read(const std::u16string& path) {
    std::vector<uint8_t> bytes;
    host.fs.ReadDeposit(path, bytes);
    return bytes;
  }
  // The deposit written out as the file `name` of the test's folder, for other programs to read; its path.
  std::string Extract(const std::u16string& path, const std::string& name) {
    const std::vector<uint8_t> bytes = Read(path);
    const std::string file = dir_ + "/" + name;
    FILE* out = fopen(file.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    if (out == nullptr) return file;
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
    return file;
  }
  // Closes and opens the archive again, so what is read comes from the disk.
  void Reopen() {
    host.fs.Abandon();
    ASSERT_TRUE(host.fs.Open(Utf8ToUtf16(archivePath_)));
  }
  // Runs the posted tasks until the document's operation has ended.
  void WaitForOperation(CPelioDoc& doc) {
    host.PumpUntil([&doc] { return !doc.IsBusy(); });
  }

  DocTestHost host;
  std::string dir_;
  std::string archivePath_;
};

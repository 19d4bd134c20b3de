// How long closing a picture document takes while a Rotate of a big picture runs on its worker, and how long
// starting the operation holds the UI thread.
//   picture_close_bench [--width 6000] [--height 4000] [--runs 5] [--delays 0,2,10,30,100]
// Each run opens a document on a fresh picture, starts Rotate, waits the given delay (milliseconds after the
// start returned), then destroys the document and times that. Prints the start time and, per delay, the
// median and the longest close.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "imaging/ImageOperation.h"
#include "pictures/document/PelioDoc.h"
#include "pictures/document/PictureDocHost.h"

namespace {

// Nothing around the document: what it posts to the UI thread is dropped (the document is gone by then).
class QuietHost : public IPictureDocHost {
 public:
  ArchiveFileSystem& Archive() override { return fs; }
  std::unique_ptr<EngineLease> LeaseEngine() override { return std::make_unique<EngineLease>(); }
  PictureOptions CurrentPictureOptions() override { return {}; }
  void ShowMessage(uint32_t, DocMessageIcon, const std::vector<std::u16string>&) override {}
  bool AskSaveName(std::u16string&, uint32_t) override { return false; }
  void DescribeNewDeposit(std::u16string_view, FilledDeposit&) override {}
  void DepositChanged(std::u16string_view) override {}
  void SetStatusText(int, const std::u16string&) override {}
  void ShowProgress(int) override {}
  void ResetProgress() override {}
  void ShowBusy(bool) override {}
  bool IsFrameFullScreenOrMaximised() const override { return false; }
  void OpenNeighbourDeposit(bool) override {}
  void RunCommand(int) override {}
  void PostToUi(std::function<void()>) override {}
  ArchiveFileSystem fs;
};

double Ms(bench::Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::vector<int> ParseList(const char* text) {
  std::vector<int> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) out.push_back(std::atoi(item.c_str()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t width = 6000, height = 4000;
  int runs = 5;
  std::vector<int> delays{0, 2, 10, 30, 100};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--width")) width = uint32_t(std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--height")) height = uint32_t(std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--delays")) delays = ParseList(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: picture_close_bench [--width W] [--height H] [--runs N] [--delays a,b,...]\n");
      return 2;
    }
  }
  CPicture source;
  if (!source.Create(width, height, 24)) {
    std::fprintf(stderr, "cannot make a %ux%u picture\n", width, height);
    return 1;
  }
  for (uint32_t y = 0; y < height; ++y) std::memset(source.GetRow(y), int(y * 7), source.GetStride());
  GetImageOperationParams().rotateAngle = 12.5f;
  QuietHost host;
  std::printf("Rotate of %ux%u, %d runs per delay\n", width, height, runs);
  double startLongest = 0;
  for (int delay : delays) {
    std::vector<double> closes;
    for (int run = 0; run < runs; ++run) {
      auto doc = std::make_unique<CPelioDoc>(host);
      doc->AttachPicture(std::make_unique<CPicture>(source), u"\\p.png", u"p.png");
      const auto started = bench::Clock::now();
      if (!doc->StartImageOperation(kOpRotate)) {
        std::fprintf(stderr, "the operation did not start\n");
        return 1;
      }
      startLongest = std::max(startLongest, Ms(bench::Clock::now() - started));
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      const auto closing = bench::Clock::now();
      doc.reset();
      closes.push_back(Ms(bench::Clock::now() - closing));
    }
    std::sort(closes.begin(), closes.end());
    std::printf("close %4d ms after the start: median %7.1f ms, longest %7.1f ms\n", delay, closes[closes.size() / 2],
                closes.back());
  }
  std::printf("start (UI thread): longest %.1f ms; peak %ld MiB\n", startLongest, bench::PeakMiB());
  return 0;
}

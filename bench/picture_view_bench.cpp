// picture_view_bench [file.jpg] [client-width client-height]: what the picture view costs on a 24-megapixel
// JPEG (6000 x 4000, generated when no file is named) in a client area of 1600 x 1200 by default:
//   - open to first paint: decoding the file, then drawing the fitted (zoom-extent) view of it once; with the
//     full decode and with the JPEG decoder's scaled decode to the client's size;
//   - repaints per second while scrolling at zoom 4 (each step draws the whole client area anew), and while
//     only the selection outline moves (the kept drawing is copied);
//   - a zoom change (Zoom In, Zoom Out, Zoom Original) from the fitted view to its first repaint;
//   - vipsthumbnail decoding the same file to the client's size, one process, for comparison.
// The paints are the view's off-screen drawing; putting the finished bitmap on the screen is not included.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell/UpdateHint.h"
#include "bench/BenchClock.h"
#include "bench/BenchPhoto.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "pictures/view/PictureViewModel.h"

namespace {

// A document that only holds what the view reads.
class BenchHost : public PictureViewHost {
 public:
  const CPicture* picture = nullptr;
  PictureViewSelection selection;
  float zoom = 1;
  PictureViewMode mode = kViewZoomExtent;

  const CPicture* GetPicture() const override { return picture; }
  bool CanReadPicture() const override { return true; }
  const PictureViewSelection& GetSelection() const override { return selection; }
  void SetSelection(const PictureViewSelection& s, SelectionMaskChange, const PictureBox&) override { selection = s; }
  float GetZoom() const override { return zoom; }
  void SetZoom(float z) override { zoom = z; }
  PictureViewMode GetViewMode() const override { return mode; }
  void SetViewMode(PictureViewMode m) override { mode = m; }
  PictureTool GetTool() const override { return kToolSelect; }
  bool IsZoomWindow() const override { return false; }
  void SetZoomWindow(bool) override {}
  bool IsSmooth() const override { return false; }
  bool IsBusy() const override { return false; }
  uint32_t GetFrameCount() const override { return 0; }
  uint32_t GetCurrentFrame() const override { return 0; }
  bool IsPlayingAnimation() const override { return false; }
  void ShowNextFrame() override {}
  void SetStatusText(int, const std::string&) override {}
  void UpdateStatusBar() override {}
  bool IsFrameFullScreenOrMaximised() const override { return false; }
  void RequestPreviousDeposit() override {}
  void RequestNextDeposit() override {}
  void RequestCommand(int) override {}
};


// Decodes and draws the fitted view once; the seconds of each, best of `runs`.
bool OpenToFirstPaint(const std::vector<uint8_t>& file, const DecodeOptions& options, int32_t cw, int32_t ch,
                      double& decodeSeconds, double& paintSeconds, CPicture& picture) {
  decodeSeconds = paintSeconds = 1e9;
  for (int run = 0; run < 3; ++run) {
    auto start = bench::Clock::now();
    picture = CPicture();
    if (!DecodePicture(kFormatJpeg, file.data(), file.size(), picture, options)) return false;
    decodeSeconds = std::min(decodeSeconds, bench::Seconds(start));
    start = bench::Clock::now();
    BenchHost host;
    host.picture = &picture;
    CPictureViewModel view(host);
    view.SetClientSize(cw, ch);
    view.Update(kHintPictureLoaded);
    ViewCanvas canvas;
    canvas.Allocate({0, 0, cw, ch});
    view.Render(canvas, ViewBackground{});
    paintSeconds = std::min(paintSeconds, bench::Seconds(start));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : "";
  const int32_t cw = argc > 3 ? std::max(1, std::atoi(argv[2])) : 1600;
  const int32_t ch = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1200;
  std::vector<uint8_t> file;
  std::string made;
  if (path.empty()) {
    file = bench::MakePhoto(6000, 4000, 0);
    made = "/tmp/picture_view_bench_" + std::to_string(getpid()) + ".jpg";
    std::ofstream(made, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    path = made;
  } else {
    std::ifstream in(path, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), {});
  }

  CPicture picture;
  double decode = 0, paint = 0;
  if (!OpenToFirstPaint(file, DecodeOptions{}, cw, ch, decode, paint, picture)) {
    std::fprintf(stderr, "%s does not decode: %s\n", path.c_str(), GetPictureError().c_str());
    return 1;
  }
  std::printf("%s: %u x %u (%.1f megapixels), client %d x %d\n", path.c_str(), picture.GetWidth(),
              picture.GetHeight(), picture.GetWidth() * double(picture.GetHeight()) / 1e6, cw, ch);
  std::printf("%-44s %8.1f ms  (decode %.1f + first paint %.1f)\n", "open to first paint, full decode",
              1000 * (decode + paint), 1000 * decode, 1000 * paint);
  DecodeOptions scaled;
  scaled.minWidth = uint32_t(cw), scaled.minHeight = uint32_t(ch);
  CPicture small;
  double smallDecode = 0, smallPaint = 0;
  if (OpenToFirstPaint(file, scaled, cw, ch, smallDecode, smallPaint, small))
    std::printf("%-44s %8.1f ms  (decode %.1f to %u x %u + first paint %.1f)\n", "open to first paint, scaled decode",
                1000 * (smallDecode + smallPaint), 1000 * smallDecode, small.GetWidth(), small.GetHeight(),
                1000 * smallPaint);

  // Scrolling at zoom 4: each step a new part of the picture.
  BenchHost host;
  host.picture = &picture;
  host.mode = kViewNormal;
  host.zoom = 4;
  CPictureViewModel view(host);
  view.SetClientSize(cw, ch);
  view.Update(kHintViewChanged);
  ViewCanvas canvas;
  canvas.Allocate({0, 0, cw, ch});
  const int frames = 240;
  auto start = bench::Clock::now();
  for (int i = 0; i < frames; ++i) {
    view.SetScrollPosition(2000 + i * 24, 1000 + i * 16);
    view.Render(canvas, ViewBackground{});
  }
  std::printf("%-44s %8.1f repaints/s\n", "scrolling at zoom 4", frames / bench::Seconds(start));
  host.selection.points = {{1000, 500}, {1400, 500}, {1400, 800}, {1000, 800}, {1000, 500}};
  start = bench::Clock::now();
  for (int i = 0; i < frames; ++i) {
    view.AdvanceAnts();
    view.Render(canvas, ViewBackground{});
  }
  std::printf("%-44s %8.1f repaints/s\n", "outline steps over the kept drawing", frames / bench::Seconds(start));

  // A zoom change from the fit to its first repaint: the command sets the zoom, the view lays the picture out
  // again and draws the whole client area. Zoom In, Zoom Out and Zoom Original in turn, best and mean.
  {
    const float zooms[] = {0, 1.25f, 0.75f, 1};
    double best = 1e9, total = 0;
    const int changes = 30;
    for (int i = 0; i < changes; ++i) {
      BenchHost zoomHost;
      zoomHost.picture = &picture;
      CPictureViewModel zoomView(zoomHost);
      zoomView.SetClientSize(cw, ch);
      zoomView.Update(kHintPictureLoaded);
      zoomView.Render(canvas, ViewBackground{});
      const float factor = zooms[1 + i % 3];
      start = bench::Clock::now();
      zoomHost.mode = kViewNormal;
      zoomHost.zoom = factor == 1 ? 1 : zoomHost.zoom * factor;
      zoomView.Update(kHintViewChanged);
      zoomView.Render(canvas, ViewBackground{});
      const double seconds = bench::Seconds(start);
      best = std::min(best, seconds), total += seconds;
    }
    std::printf("%-44s %8.1f ms  (mean %.1f)\n", "zoom change from the fit to its first repaint", 1000 * best,
                1000 * total / changes);
  }

  double vips = 1e9;
  bool vipsOk = true;
  const std::string out = "/tmp/picture_view_bench_vips_" + std::to_string(getpid()) + ".jpg";
  for (int run = 0; run < 3 && vipsOk; ++run) {
    start = bench::Clock::now();
    vipsOk = std::system(("vipsthumbnail '" + path + "' -s " + std::to_string(cw) + "x" + std::to_string(ch) +
                          " -o '" + out + "' 2>/dev/null").c_str()) == 0;
    vips = std::min(vips, bench::Seconds(start));
  }
  if (vipsOk)
    std::printf("%-44s %8.1f ms\n", ("vipsthumbnail -s " + std::to_string(cw) + "x" + std::to_string(ch)).c_str(),
                1000 * vips);
  else
    std::printf("vipsthumbnail: not available (tools/install-deps.sh --bench)\n");
  std::printf("peak memory %ld MiB\n", bench::PeakMiB());
  std::remove(out.c_str());
  if (!made.empty()) std::remove(made.c_str());
  return 0;
}

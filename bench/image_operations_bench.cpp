// Seconds of the picture library's free rotation (bicubic), interpolating resample, reduction to 256 colours,
// negative and 3x3 median on one large picture (default 24 megapixels), beside ImageMagick's -rotate 30,
// -resize 50%, -colors 256, -negate and -median 3 of the same picture in the same run, with the ratio of the
// two. ImageMagick's times are net of a plain read and write of the same file. Then how long a rotation of the
// picture takes to stop once Escape is pressed (at several points of its run).
//   image_operations_bench [--size 6000x4000] [--dir /tmp] [--escape-only 1]
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "imaging/ImageOperation.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

namespace {

double TimeCommand(const std::string& command) {
  const auto start = bench::Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = bench::Seconds(start);
  if (status != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return -1;
  }
  return seconds;
}

// Milliseconds from setting the escape flag `after` into a bicubic rotation by 30 degrees until it returns,
// and whether it returned stopped with the picture as it was.
double EscapeLatency(const CPicture& original, std::chrono::milliseconds after, bool& kept) {
  CPicture picture = original;
  ImageOperationParams params;
  params.rotateAngle = 30.0f, params.rotateInterpolation = 2, params.rotateKeepSize = 0;
  auto run = std::async(std::launch::async, [&] { return RunImageOperation(picture, kOpRotate, params); });
  std::this_thread::sleep_for(after);
  const auto pressed = bench::Clock::now();
  picture.SetEscape(true);
  const OperationResult result = run.get();
  const double ms = bench::Seconds(pressed) * 1000;
  kept = result.stopped && picture.GetWidth() == original.GetWidth() && picture.GetRow(7)[7] == original.GetRow(7)[7];
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t width = 6000, height = 4000;
  std::string dir = "/tmp";
  bool escapeOnly = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--size") std::sscanf(argv[i + 1], "%ux%u", &width, &height);
    else if (arg == "--dir") dir = argv[i + 1];
    else if (arg == "--escape-only") escapeOnly = std::string(argv[i + 1]) != "0";
  }
  CPicture picture;
  if (!picture.Create(width, height, 24)) return 1;
  // A photograph-like mix: smooth gradients with a fine pattern over them.
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = picture.GetRow(y);
    for (uint32_t x = 0; x < width; ++x) {
      row[3 * x] = uint8_t(x * 255 / width);
      row[3 * x + 1] = uint8_t(y * 255 / height);
      row[3 * x + 2] = uint8_t((x * 7 + y * 13) ^ (x >> 3));
    }
  }
  if (!escapeOnly) {
    const std::string in = dir + "/cofrix_opbench_in.ppm", out = dir + "/cofrix_opbench_out.ppm";
    std::vector<uint8_t> encoded;
    if (!EncodePicture(picture, kFormatPnm, encoded)) return 1;
    FILE* file = std::fopen(in.c_str(), "wb");
    if (file == nullptr || std::fwrite(encoded.data(), 1, encoded.size(), file) != encoded.size()) return 1;
    std::fclose(file);
    encoded.clear();

    ImageOperationParams rotate;
    rotate.rotateAngle = 30.0f, rotate.rotateInterpolation = 2, rotate.rotateKeepSize = 0;
    ImageOperationParams resample;
    resample.resampleInterpolation = 3, resample.resampleWidth = int32_t(width / 2), resample.resampleHeight = int32_t(height / 2);
    ImageOperationParams reduce;
    reduce.decreaseBits = 8, reduce.decreaseMaxColors = 256;
    struct Row {
      const char* name;
      uint32_t op;
      const ImageOperationParams* params;
      std::string magick;
    };
    const ImageOperationParams plain;
    const Row rows[] = {{"rotate 30 bicubic", kOpRotate, &rotate, "-rotate 30"},
                        {"resample to half, bicubic", kOpResample, &resample, "-resize 50%"},
                        {"decrease to 8 bpp, 256 colours", kOpDecreaseBpp, &reduce, "-colors 256"},
                        {"negative", kOpNegative, &plain, "-negate"},
                        {"median 3x3", kOpMedian, &plain, "-median 3"}};
    const std::string magick = "convert -limit thread 4 " + in + " ";
    const double baseline = TimeCommand(magick + out);
    std::printf("%u x %u pixels (%.1f MP); ImageMagick read+write alone %.2f s\n", width, height,
                double(width) * height / 1e6, baseline);
    std::printf("%-32s %10s %14s %7s\n", "operation", "cofrix s", "ImageMagick s", "ratio");
    for (const Row& row : rows) {
      CPicture copy = picture;
      const auto start = bench::Clock::now();
      const OperationResult result = RunImageOperation(copy, row.op, *row.params);
      const double ours = bench::Seconds(start);
      const double theirs = TimeCommand(magick + row.magick + " " + out) - baseline;
      std::printf("%-32s %10.2f %14.2f %7.2f%s\n", row.name, ours, theirs, theirs > 0 ? ours / theirs : 0.0,
                  result.ok ? "" : "  (failed)");
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  }

  std::printf("%-32s %10s %8s\n", "Escape during rotate 30 bicubic", "stop ms", "kept");
  double worst = 0;
  for (const int after : {20, 100, 400, 1000}) {
    bool kept = false;
    const double ms = EscapeLatency(picture, std::chrono::milliseconds(after), kept);
    worst = std::max(worst, ms);
    std::printf("  pressed after %4d ms %20.1f %8s\n", after, ms, kept ? "yes" : "NO");
  }
  std::printf("worst stop %.1f ms (the goal: within 200 ms)\n", worst);
  std::printf("peak memory %ld MiB\n", bench::PeakMiB());
  return 0;
}

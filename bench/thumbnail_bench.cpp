// thumbnail_bench [count] [megapixels]: thumbnails per second for generated JPEG photos (default 8 pictures of
// 12 megapixels, 4000 x 3000), made by the engine's MakeThumbnail from memory, beside ImageMagick
// (/usr/bin/convert -thumbnail 320x240, one process per picture) and vipsthumbnail (one process for all) on
// the same files in the same run. The external rows include reading the file and starting the process.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchPhoto.h"
#include "engine/details/Thumbnail.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}


bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

void Report(const char* what, bool ok, int count, double seconds) {
  if (ok) std::printf("%-40s %8.1f thumbnails/s  (%.1f ms each)\n", what, count / seconds, 1000 * seconds / count);
  else std::printf("%-40s not available (tools/install-deps.sh --bench)\n", what);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
  const double megapixels = argc > 2 ? std::atof(argv[2]) : 12.0;
  const auto [width, height] = bench::PhotoSizeOf(megapixels);

  char folderTemplate[] = "/tmp/thumbnail_bench_XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) return 1;
  const std::string folder = folderTemplate;
  std::vector<std::string> files;
  std::string fileList;
  for (int i = 0; i < count; ++i) {
    const std::vector<uint8_t> jpeg = bench::MakePhoto(width, height, unsigned(i));
    files.push_back(folder + "/photo" + std::to_string(i) + ".jpg");
    std::ofstream(files.back(), std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    fileList += " '" + files.back() + "'";
  }
  std::printf("%d JPEG pictures of %u x %u (%.1f megapixels)\n", count, width, height, width * double(height) / 1e6);

  auto start = std::chrono::steady_clock::now();
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint8_t> thumbnail;
    if (!MakeThumbnail(data.data(), data.size(), kFormatJpeg, 1, thumbnail)) {
      std::fprintf(stderr, "MakeThumbnail failed on %s\n", file.c_str());
      return 1;
    }
  }
  Report("cofrix MakeThumbnail (JPEG q90)", true, count, Seconds(start));

  start = std::chrono::steady_clock::now();
  bool ok = true;
  for (const std::string& file : files)
    ok = ok && Run("/usr/bin/convert '" + file + "' -thumbnail 320x240 '" + file + ".im.jpg'");
  Report("convert -thumbnail 320x240", ok, count, Seconds(start));

  start = std::chrono::steady_clock::now();
  ok = Run("vipsthumbnail -s 320x240 -o '%s_vips.jpg'" + fileList + " 2>/dev/null");
  Report("vipsthumbnail -s 320x240", ok, count, Seconds(start));

  Run("rm -rf '" + folder + "'");
  return 0;
}

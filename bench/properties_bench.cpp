// properties_bench [count] [megapixels]: the properties pane's rows model clicked through `count` JPEG photos
// (default 1000 of 12 megapixels, 4000 x 3000) in an archive, beside `exiftool -fast2` and `exiv2 -pa` over the
// same files on disk in the same run (one process each for all files). The photos are made here and tagged by
// exiftool (camera, exposure, GPS, IPTC). Reports the time and the bytes read per file: for the model what it
// read of the deposit, for the tools what their process read (/proc/PID/io rchar). Needs about
// 2 x count x 2.7 MB of space in /tmp at 12 megapixels.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <exempi/xmp.h>

#include "bench/BenchClock.h"
#include "bench/BenchPhoto.h"
#include "bench/ErrorText.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "pictures/properties/PropertiesModel.h"

extern char** environ;

namespace {

struct Host : IPropertiesHost {
  ArchiveFileSystem* fs = nullptr;
  int lines = 0;
  ArchiveFileSystem* Archive() override { return fs; }
  bool CanWriteArchive() override { return true; }
  void ShowMessage(const std::u16string&) override { ++lines; }
};

// The bytes a process has read through read calls so far (page-cache hits included), from /proc/PID/io.
uint64_t ReadChars(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/io");
  std::string key;
  uint64_t value = 0;
  while (in >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

struct ToolRun {
  bool ok = false;
  double seconds = 0;
  uint64_t bytes = 0;
};

// Runs the command with its output thrown away; its read bytes are taken while it is a zombie, before it is
// reaped.
ToolRun RunTool(std::vector<std::string> args) {
  ToolRun run;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = bench::Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  siginfo_t info{};
  waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
  run.seconds = bench::Seconds(start);
  run.bytes = ReadChars(std::to_string(pid));
  int status = 0;
  waitpid(pid, &status, 0);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

void Row(const char* what, bool ok, int count, double seconds, double bytes) {
  if (!ok) {
    std::printf("%-44s failed or not installed (tools/install-deps.sh --bench)\n", what);
    return;
  }
  std::printf("%-44s %9.3f ms/file %12.0f bytes/file\n", what, 1000 * seconds / count, bytes / count);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const double megapixels = argc > 2 ? std::atof(argv[2]) : 12.0;
  const auto [width, height] = bench::PhotoSizeOf(megapixels);
  archive_bench::LoadBuildLanguageLibrary();

  char folderTemplate[] = "/tmp/properties_bench_XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) return 1;
  const std::string folder = folderTemplate;
  const std::string photos = folder + "/photos";
  std::filesystem::create_directory(photos);
  std::printf("making %d photos of %ux%u\n", count, width, height);
  // A few distinct pictures, copied: encoding every one would take longer than the measurement.
  std::vector<std::vector<uint8_t>> bases;
  for (int seed = 0; seed < std::min(count, 4); ++seed) bases.push_back(bench::MakePhoto(width, height, unsigned(seed)));
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    files.push_back(photos + "/photo" + std::to_string(i) + ".jpg");
    const std::vector<uint8_t>& jpeg = bases[size_t(i) % bases.size()];
    std::ofstream(files.back(), std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
  }
  const std::string tag = "exiftool -q -q -overwrite_original -Make=NIKON '-Model=D850' -ExposureTime=1/250 "
                          "-FNumber=2.8 -ISO=200 -FocalLength=35 -Orientation#=6 '-DateTimeOriginal=2024:06:01 09:30:00' "
                          "'-GPSLatitude=51 30 26.46' -GPSLatitudeRef=N '-GPSLongitude=0 7 39.93' -GPSLongitudeRef=W "
                          "-GPSAltitude=35.5 -IPTC:Keywords=London -IPTC:Keywords=Bridge '-IPTC:Caption-Abstract=Tower Bridge' "
                          "-ext jpg '" + photos + "'";
  if (std::system(tag.c_str()) != 0) {
    std::fprintf(stderr, "properties_bench: exiftool could not tag the photos\n");
    std::filesystem::remove_all(folder);
    return 1;
  }

  std::printf("%d files, %.1f MB each\n", count, double(std::filesystem::file_size(files[0])) / 1e6);
  if (!xmp_init()) return 1;
  int failures = 0;
  {
    ArchiveFileSystem fs;
    if (!fs.Create(Utf8ToUtf16(folder + "/photos.cxa"), kDefaultArchiveSize)) return 1;
    for (int i = 0; i < count; ++i) {
      std::ifstream in(files[size_t(i)], std::ios::binary);
      const std::string bytes(std::istreambuf_iterator<char>(in), {});
      DepositInfo info;
      info.path = u"photo" + Utf8ToUtf16(std::to_string(i)) + u".jpg";
      info.data = reinterpret_cast<const uint8_t*>(bytes.data());
      info.size = bytes.size();
      info.attributes = 0x20;
      if (!fs.AddFile(info, std::u16string_view(u"\\"))) return 1;
    }
    Host host;
    host.fs = &fs;
    CPropertiesModel model(host);
    // Twice: the first pass meets the archive as its writing left it in the page cache, the second warm, as the
    // tools below meet the files after the first of them.
    for (const char* pass : {"rows model, clicks in the archive, 1st pass", "rows model, clicks in the archive, 2nd pass"}) {
      uint64_t pictureBytes = 0;
      const auto start = bench::Clock::now();
      for (int i = 0; i < count; ++i) {
        if (!model.SelectDeposit(u"\\photo" + Utf8ToUtf16(std::to_string(i)) + u".jpg") ||
            model.Rows(PropertyTab::kExif).empty() || model.Rows(PropertyTab::kGps).empty())
          ++failures;
        pictureBytes += model.PictureBytesRead();
      }
      Row(pass, failures == 0, count, bench::Seconds(start), double(pictureBytes));
    }
  }
  xmp_terminate();

  const std::string list = folder + "/files.txt";
  {
    std::ofstream out(list);
    for (const std::string& f : files) out << f << '\n';
  }
  const ToolRun exiftool = RunTool({"exiftool", "-fast2", "-@", list});
  Row("exiftool -fast2 (one process)", exiftool.ok, count, exiftool.seconds, double(exiftool.bytes));
  std::vector<std::string> exiv2{"exiv2", "-pa"};
  exiv2.insert(exiv2.end(), files.begin(), files.end());
  const ToolRun exiv2Run = RunTool(exiv2);
  Row("exiv2 -pa (one process)", exiv2Run.ok, count, exiv2Run.seconds, double(exiv2Run.bytes));
  std::filesystem::remove_all(folder);
  if (failures) std::fprintf(stderr, "properties_bench: %d clicks showed no EXIF or GPS rows\n", failures);
  return failures ? 1 : 0;
}

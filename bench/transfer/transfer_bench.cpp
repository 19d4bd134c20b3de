// The program's paste of a big deposit and its copy-out for an external program, headless:
//   transfer_bench [--dir DIR] [--mib N]
// makes an archive in DIR (default /tmp) holding one deposit of N MiB (default 1024), then times
//   paste     the program's paste of a copy of it into another folder (deposit to deposit through the engine,
//             in pieces, as the worker runs it), with the flush that makes it durable;
//   external  the program's copy-out of it into a private file for an external program;
//   cp        `cp` of a disk file of the same size in DIR, for the disk's speed.
// Each line: seconds, MiB/s and peak memory above what the process held before that step. Exit status 1 when
// a step failed or its result differs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../BenchClock.h"
#include "app/external/ExternalEdits.h"
#include "app/external/PrivateTempFolder.h"
#include "app/transfer/DepositPaste.h"
#include "app/transfer/DepositTransfer.h"
#include "app/transfer/TransferFormats.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"

namespace {

// Resident memory now and its peak since the last reset, in MiB (Linux).
long StatusMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field)) / 1024;
  }
  return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Step {
  bench::Clock::time_point start;
  long before;
};

Step Begin() {
  ResetPeak();
  return {bench::Clock::now(), StatusMiB("VmRSS:")};
}

void Report(const char* name, const Step& step, uint64_t bytes) {
  const double seconds = bench::Seconds(step.start);
  std::printf("%-9s %7.2f s  %8.1f MiB/s  peak %ld MiB above idle\n", name, seconds,
              double(bytes) / (1 << 20) / seconds, StatusMiB("VmHWM:") - step.before);
}

bool WritePattern(const std::string& path, uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::vector<uint8_t> block(4 << 20);
  bool ok = true;
  for (uint64_t at = 0; ok && at < size; at += block.size()) {
    for (size_t i = 0; i < block.size(); i += 8) std::memcpy(&block[i], &at, 8), block[i] ^= uint8_t(i);
    const size_t n = size_t(std::min<uint64_t>(block.size(), size - at));
    ok = ::write(fd, block.data(), n) == ssize_t(n);
  }
  return ::close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = "/tmp";
  uint64_t mib = 1024;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--dir") dir = argv[i + 1];
    else if (std::string(argv[i]) == "--mib") mib = std::strtoull(argv[i + 1], nullptr, 10);
    else return std::fputs("usage: transfer_bench [--dir DIR] [--mib N]\n", stderr), 2;
  }
  const uint64_t size = mib << 20;
  char pattern[4096];
  std::snprintf(pattern, sizeof pattern, "%s/transfer-bench-XXXXXX", dir.c_str());
  if (!::mkdtemp(pattern)) return std::perror("mkdtemp"), 1;
  const std::string work = pattern;
  const std::string disk = work + "/big.bin";
  if (!WritePattern(disk, size)) return std::fputs("cannot write the disk file\n", stderr), 1;

  bool ok = true;
  {
    ArchiveFileSystem fs;
    if (!fs.Create(Utf8ToUtf16(work + "/bench.cxa"), (2 * size / (1ull << 30) + 2) << 30)) return std::fputs("create failed\n", stderr), 1;
    DepositInfo info;
    info.path = Utf8ToUtf16(disk);
    info.name = u"big.bin";
    info.size = size;
    info.attributes = 0x20;
    ok = fs.CreateFolder(u"\\Other\\") && fs.AddFileAt(u"\\big.bin", info) && fs.Flush();
    if (!ok) return std::fputs("the deposit could not be stored\n", stderr), 1;

    // What a paste of a copy gets from the clipboard: the descriptors; the bytes come deposit to deposit.
    const DepositTransferList list = CollectDepositTransfer(fs, {u"\\big.bin"});
    DepositDescriptorBlocks blocks;
    ok = MakeDepositDescriptorBlocks(list, u"", blocks) == TransferError::kNone;
    DropPayload payload;
    payload.formats = {{kFormatDepositDescriptor, blocks.program}};
    ArchiveContentSource contents(fs, {u"\\big.bin"});
    Step step = Begin();
    ok = ok && PasteDepositsFromPayload(fs, {.target = u"\\Other", .payload = payload, .contents = &contents})
                   .EverythingWritten() && fs.Flush();
    Report("paste", step, size);

    CPrivateTempFolder folder(work);
    ExternalCopy copy;
    step = Begin();
    ok = ok && ExtractExternalCopy(fs, folder, u"\\Other\\big.bin", copy);
    Report("external", step, size);
    if (ok) {
      const std::string compare = "cmp -s '" + disk + "' '" + copy.tempPath + "'";
      ok = std::system(compare.c_str()) == 0;
      ::unlink(copy.tempPath.c_str());
    }
    fs.Close();
  }
  Step step = Begin();
  const std::string cp = "cp '" + disk + "' '" + work + "/copy.bin' && sync -f '" + work + "/copy.bin'";
  ok = std::system(cp.c_str()) == 0 && ok;
  Report("cp", step, size);
  std::system(("rm -rf '" + work + "'").c_str());
  if (!ok) std::fputs("a step failed or its result differs\n", stderr);
  return ok ? 0 : 1;
}

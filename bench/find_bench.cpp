// Find All of the three find dialogs over generated archives, beside the command-line tools over the same files
// written to disk, in one run, as CSV.
//
// Usage: find_bench [--sizes 1000,10000,100000] [--rounds N] [--csv FILE] [--dir DIR] [--keep]
//                   [--exiftool-jpegs M] [--reuse DIR] [--dialogs deposit,picture,xmp]
//   Each size is an archive (with a password) of that many deposits in folders at depth 3 to 5 (about nine deposits a folder):
//   20 % small JPEGs with EXIF and IPTC fields (a few made with ImageMagick and exiftool, their bytes reused),
//   5 % PNG and TIFF, 10 % ".xmp" sidecars, the rest small texts; tags and categories hold some of them. The
//   same files are written below DIR (default TMPDIR) as a folder tree. Needs convert, exiftool, find, grep.
//
//   For each size, dialog (deposit in its three scopes, picture, xmp) and query (a plain text, a wildcard of
//   three alternatives, a simple regular expression and the backtracking "(a+)+$") the CSV holds the search's
//   own time (the archive is opened once before, its time is the "open" row): the first run and the median of
//   N runs (default 3), the median processor time of the process and of the searching thread (the tools:
//   their processes' and 0), the hits, the peak memory of the process during the search (the open archive
//   included) and how far that peak rose above what was resident before. Beside them, the tools over the
//   files on disk: find | grep (paths), exiftool -fast2 -if (the picture dialog's EXIF and IPTC fields; one
//   run: for the plain query always unless M is 0, for the others only up to M JPEGs, default 10000, since it
//   takes about 5 ms a file), grep -rl (the sidecars); their peak memory is the largest of the pipeline's
//   processes. The last row is the Cancel of a picture Find All over the largest archive: the time from
//   raising the flag to the collector's return.
//   --reuse DIR works in DIR itself and keeps it: a size whose archive and tree a former run left there is
//   searched again without making it anew (making 100,000 deposits takes minutes).
//   --dialogs times only those dialogs' searches and their tools' (default all three).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <exempi/xmp.h>

#include "bench/BenchClock.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ArchiveTagsAndCategories.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "engine/volume/ArchiveLayout.h"
#include "engine/volume/PasswordNormalize.h"
#include "pictures/find/FindCollectors.h"

extern char** environ;

namespace {

namespace fsys = std::filesystem;

const char* const kWords[] = {"beach", "summer", "report", "invoice", "garden", "family",
                              "alpha", "city",   "river",  "winter",  "notes",  "budget"};
constexpr size_t kWordCount = std::size(kWords);
// The archives are enciphered, as a user's are.
constexpr char16_t kPassword[] = u"bench";

struct Options {
  std::vector<size_t> sizes{1000, 10000, 100000};
  int rounds = 3;
  std::string csv;
  std::string dir;
  std::string reuse;
  bool keep = false;
  size_t exiftoolJpegs = 10000;
  std::set<std::string> dialogs{"deposit", "picture", "xmp"};
  bool Times(const char* dialog) const { return dialogs.count(dialog) != 0; }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// The bytes every generated file of a kind reuses.
struct Templates {
  std::vector<std::string> jpegs, others, thumbnails;
};

bool MakeTemplates(const std::string& dir, Templates& t) {
  // exiftool's tags of each JPEG: the plain query "beach" is in some captions and titles, not only in names.
  const char* const tags[] = {
      "-Make=Canon -Model='EOS 5D' -IPTC:City=Bern '-IPTC:Caption-Abstract=Summer at the beach'",
      "-Make=NIKON -Model=D750 -IPTC:City=Basel -IPTC:Keywords=river -IPTC:By-line='Ann Lee'",
      "-Make=SONY '-ImageDescription=Garden party' -IPTC:Headline=Family -IPTC:Country-PrimaryLocationName=Suisse",
      "-Make=FUJIFILM -IPTC:ObjectName=winter -IPTC:Province-State=Valais -IPTC:Category=TRV",
      "-Make=Canon '-IPTC:Caption-Abstract=Report of the beach cleanup' -IPTC:Writer-Editor=Max",
      "-Make=Panasonic -IPTC:City=Zurich -IPTC:SupplementalCategories=nature -IPTC:Country-PrimaryLocationCode=CH",
      "-Make=OLYMPUS -IPTC:SpecialInstructions=none '-IPTC:By-lineTitle=Staff photographer'",
      "-Make=Leica -IPTC:Keywords=alpha -IPTC:Keywords=budget",
  };
  int i = 0;
  for (const char* tag : tags) {
    const std::string path = dir + "/t" + std::to_string(i++) + ".jpg";
    if (!Run("convert -size 96x64 plasma:fractal -quality 80 '" + path + "'") ||
        !Run("exiftool -q -q -overwrite_original " + std::string(tag) + " '" + path + "'"))
      return false;
    t.jpegs.push_back(ReadFile(path));
  }
  for (const char* other : {"p.png", "t.tif"}) {
    const std::string path = dir + "/" + other;
    if (!Run("convert -size 96x64 plasma:fractal '" + path + "'")) return false;
    t.others.push_back(ReadFile(path));
  }
  // The item details of a picture hold its thumbnail, as the program's add stores it.
  const std::string thumb = dir + "/thumb.jpg";
  if (!Run("convert -size 160x120 plasma:fractal -quality 75 '" + thumb + "'")) return false;
  t.thumbnails.push_back(ReadFile(thumb));
  return true;
}

std::string Sidecar(size_t i) {
  const std::string title = std::string(kWords[(i / 20) % kWordCount]) + " and " + kWords[(i / 20 + 5) % kWordCount];
  return "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
         " xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\""
         " xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">"
         "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + title + "</rdf:li>"
         "<rdf:li xml:lang=\"de\">Titel " + std::to_string(i) + "</rdf:li></rdf:Alt></dc:title>"
         "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Picture " + std::to_string(i) +
         " of the " + kWords[(i / 40 + 3) % kWordCount] + " series</rdf:li></rdf:Alt></dc:description>"
         "<photoshop:City>" + (i % 2 ? "Z\xc3\xbcrich" : "K\xc3\xb6ln") + "</photoshop:City>"
         "<photoshop:Credit>cofrix bench</photoshop:Credit>"
         "<xmpMM:DocumentID>xmp.did:" + std::to_string(i * 7919) + "</xmpMM:DocumentID>"
         "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>\n";
}

enum Kind { kJpeg, kOtherPicture, kSidecar, kText };

// 20 % JPEGs, 5 % PNG and TIFF, 10 % sidecars.
Kind KindOf(size_t i) {
  const size_t k = i % 20;
  return k < 4 ? kJpeg : k == 4 ? kOtherPicture : k < 7 ? kSidecar : kText;
}

struct Generated {
  std::string archive;
  std::string tree;  // the same files on disk
  size_t jpegs = 0, sidecars = 0;
};

// Folder f's path below the root, without separators at either end; depth 3 to 5.
std::vector<std::string> FolderParts(size_t f) {
  std::vector<std::string> parts{"g" + std::to_string(f % 7), "s" + std::to_string((f / 7) % 13)};
  const size_t depth = 3 + f % 3;
  while (parts.size() + 1 < depth) parts.push_back("x" + std::to_string((f / 91 + parts.size()) % 5));
  parts.push_back(std::string(kWords[f % kWordCount]) + std::to_string(f));
  return parts;
}

bool Generate(const std::string& dir, size_t count, const Templates& t, Generated& g) {
  g.archive = dir + "/a.cxa";
  g.tree = dir + "/tree";
  ArchiveFileSystem fs;
  if (!fs.Create(Utf8ToUtf16(g.archive), kDefaultArchiveSize) || !fs.SetPassword(kPassword)) return false;
  g_tagStore.Clear();
  ClearCategories();
  for (const char* tag : {"Family", "Work", "Holidays"}) g_tagStore.tags.push_back({Utf8ToUtf16(tag), {}});
  for (const char* category : {"\\Places\\", "\\Places\\Beach\\", "\\People\\", "\\Projects\\Budget\\"})
    if (!AddCategory(Utf8ToUtf16(category))) return false;
  const char16_t* const categories[] = {u"\\Places\\", u"\\Places\\Beach\\", u"\\People\\", u"\\Projects\\Budget\\"};
  const size_t perFolder = 9;
  const size_t folders = (count + perFolder - 1) / perFolder;
  std::set<std::string> made;
  const std::string text = "A note of the bench, nothing to find in it.\n";
  size_t i = 0;
  for (size_t f = 0; f < folders && i < count; ++f) {
    std::string archivePath = "\\", diskPath = g.tree;
    for (const std::string& part : FolderParts(f)) {
      archivePath += part + "\\";
      diskPath += "/" + part;
      if (made.insert(archivePath).second && !fs.CreateFolder(Utf8ToUtf16(archivePath))) return false;
    }
    fsys::create_directories(diskPath);
    const std::u16string folder = Utf8ToUtf16(archivePath);
    for (size_t k = 0; k < perFolder && i < count; ++k, ++i) {
      const std::string stem = std::string(kWords[(i * 7) % kWordCount]) + std::to_string(i);
      const std::string* bytes = &text;
      std::string name, sidecar;
      const uint8_t* thumbnail = nullptr;
      uint32_t thumbnailLength = 0;
      switch (KindOf(i)) {
        case kJpeg:
          name = stem + (i % 40 == 1 ? ".JPG" : ".jpg");
          bytes = &t.jpegs[(i / 20) % t.jpegs.size()];
          break;
        case kOtherPicture:
          name = stem + (i % 40 == 4 ? ".png" : ".tif");
          bytes = &t.others[(i / 20) % t.others.size()];
          break;
        case kSidecar:
          name = stem + ".xmp";
          sidecar = Sidecar(i);
          bytes = &sidecar;
          break;
        case kText:
          name = stem + ".txt";
      }
      if (KindOf(i) == kJpeg || KindOf(i) == kOtherPicture) {
        thumbnail = reinterpret_cast<const uint8_t*>(t.thumbnails[0].data());
        thumbnailLength = uint32_t(t.thumbnails[0].size());
      }
      DepositInfo info;
      info.path = Utf8ToUtf16(name);
      info.data = reinterpret_cast<const uint8_t*>(bytes->data());
      info.size = bytes->size();
      info.thumbnail = thumbnail;
      info.thumbnailLength = thumbnailLength;
      info.attributes = 0x20;
      // 2020 to 2022.
      info.creation = info.lastAccess = info.lastWrite = 1577836800 + (i * 7907) % (3 * 365 * 86400ull);
      if (!fs.AddFile(info, std::u16string_view(folder))) return false;
      std::ofstream(diskPath + "/" + name, std::ios::binary).write(bytes->data(), std::streamsize(bytes->size()));
      if (i % 50 == 0) g_tagStore.tags[(i / 50) % 3].items.push_back({folder, info.path});
      if (i % 70 == 0) {
        CategoryDeposit reference;
        reference.folderPath = folder;
        reference.name = info.path;
        if (!AddCategoryDeposit(categories[(i / 70) % 4], info.path, reference)) return false;
      }
    }
  }
  g_tagStore.modified = true;
  const bool saved = SaveTagDeposit(fs) && SaveCategoryDeposit(fs);
  g_tagStore.Clear();
  ClearCategories();
  return saved && fs.Close();
}

// The peak resident memory since the last reset (the kernel's high-water mark), in MiB.
void ResetPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// A line of /proc/self/status in KiB ("VmHWM:" the peak since the reset, "VmRSS:" now).
long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return 0;
}

struct Timing {
  double first = 0, median = 0;
  // Processor time of the median run: the whole process's, and the searching thread's alone. On a machine
  // that other work keeps busy, the thread's time is what the wall time would be on an idle one when the
  // search's helpers keep up with it.
  double processCpu = 0, threadCpu = 0;
  size_t hits = 0;
  long peakMiB = 0;
  long growMiB = 0;  // the peak above what was resident at the start
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double ProcessCpuSeconds(int who = RUSAGE_SELF) {
  rusage ru{};
  getrusage(who, &ru);
  return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

Timing TimeSearch(int rounds, const std::function<FindOutcome()>& search) {
  Timing t;
  std::vector<double> runs, process, thread;
  for (int r = 0; r < rounds; ++r) {
    ResetPeak();
    const long before = StatusKiB("VmRSS:");
    const double processStart = ProcessCpuSeconds(), threadStart = ThreadCpuSeconds();
    const auto start = bench::Clock::now();
    const FindOutcome outcome = search();
    runs.push_back(bench::Seconds(start));
    thread.push_back(ThreadCpuSeconds() - threadStart);
    process.push_back(ProcessCpuSeconds() - processStart);
    const long peak = StatusKiB("VmHWM:");
    t.peakMiB = std::max(t.peakMiB, peak / 1024);
    t.growMiB = std::max(t.growMiB, (peak - before) / 1024);
    t.hits = outcome.hits.size();
  }
  t.first = runs.front();
  t.median = Median(runs);
  t.processCpu = Median(process);
  t.threadCpu = Median(thread);
  return t;
}

// One run of `bash -c command`, its output lines counted. GNU time reports the peak of the largest process of
// the pipeline (a process started from this one would inherit its peak).
bool RunTool(const std::string& command, size_t& lines, double& seconds, long& peakMiB) {
  const std::string stem = fsys::temp_directory_path() / ("find_bench_" + std::to_string(getpid()));
  const std::string out = stem + ".out", peak = stem + ".peak";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"/usr/bin/time", "-f", "%M", "-o", peak.c_str(), "/bin/bash", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  const auto start = bench::Clock::now();
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  seconds = bench::Seconds(start);
  std::ifstream in(out);
  lines = size_t(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
  // The last line: "Command exited with non-zero status" comes before it.
  std::ifstream kib(peak);
  std::string line, last;
  while (std::getline(kib, line)) last = line;
  peakMiB = std::atol(last.c_str()) / 1024;
  fsys::remove(out);
  fsys::remove(peak);
  // grep and exiftool end with 1 and 2 when nothing matched.
  return WIFEXITED(status) && WEXITSTATUS(status) <= 2;
}

bool TimeTool(int rounds, const std::string& command, Timing& t) {
  std::vector<double> runs, process;
  for (int r = 0; r < rounds; ++r) {
    double seconds = 0;
    long peak = 0;
    const double before = ProcessCpuSeconds(RUSAGE_CHILDREN);
    if (!RunTool(command, t.hits, seconds, peak)) return false;
    runs.push_back(seconds);
    process.push_back(ProcessCpuSeconds(RUSAGE_CHILDREN) - before);
    t.peakMiB = std::max(t.peakMiB, peak);
  }
  t.first = runs.front();
  t.median = Median(runs);
  t.processCpu = Median(process);
  return true;
}

struct Query {
  const char* name;
  const char* text;
  MatchOptions options;
  // The same search by the tools: a grep -E expression over full paths, and the text the contents must hold.
  const char* pathExpression;
  bool pathIgnoreCase;
};

const Query kQueries[] = {
    {"plain", "beach", {}, "beach", true},
    {"wildcard", "*beach*.jpg;*report*.xmp;*garden*.tif", {false, false, false, true},
     "beach.*\\.jpg$|report.*\\.xmp$|garden.*\\.tif$", true},
    {"regex", "beach[0-9]+\\.jpg", {true, false, false, false}, "beach[0-9]+\\.jpg", true},
    {"backtracking", "(a+)+$", {true, true, false, false}, "(a+)+$", false},
};

std::string ShellQuote(const std::string& s) {
  std::string quoted = "'";
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// exiftool's condition: one of the picture dialog's fields contains the text as typed.
std::string ExiftoolCondition(const std::string& text) {
  static const char* const fields[] = {"ImageDescription", "Make", "Model", "Caption-Abstract", "Writer-Editor",
                                       "Headline", "SpecialInstructions", "Keywords", "Category",
                                       "SupplementalCategories", "By-line", "By-lineTitle", "ObjectName", "City",
                                       "Province-State", "Country-PrimaryLocationCode",
                                       "Country-PrimaryLocationName"};
  std::string perlText;
  for (char c : text) perlText += (c == '\\' || c == '\'') ? std::string("\\") + c : std::string(1, c);
  std::string condition;
  for (const char* field : fields)
    condition += std::string(condition.empty() ? "" : " or ") + "index($" + field + " // '', '" + perlText + "') >= 0";
  return condition;
}

void Row(FILE* csv, size_t size, const std::string& dialog, const std::string& query, const std::string& side,
         const Timing& t) {
  std::fprintf(csv, "%zu,%s,%s,%s,%zu,%.4f,%.4f,%.4f,%.4f,%ld,%ld\n", size, dialog.c_str(), query.c_str(),
               side.c_str(), t.hits, t.first, t.median, t.processCpu, t.threadCpu, t.peakMiB, t.growMiB);
  std::fflush(csv);
}

bool BenchSize(const Options& o, const std::string& dir, size_t size, const Templates& templates, FILE* csv,
               bool largest) {
  Generated g;
  const auto made = bench::Clock::now();
  g.archive = dir + "/a.cxa";
  g.tree = dir + "/tree";
  // Only a making that ran to its end leaves the mark, so an interrupted one is made anew.
  const std::string mark = dir + "/made";
  const bool reused = !o.reuse.empty() && fsys::exists(mark);
  if (!reused) {
    std::fprintf(stderr, "find_bench: generating %zu deposits\n", size);
    fsys::remove(mark);
    fsys::remove_all(g.tree);
    fsys::remove(g.archive);
    // Made in a child, so what the making leaves on this process's heap does not count in the searches' memory.
    const pid_t maker = fork();
    if (maker == 0) _exit(Generate(dir, size, templates, g) ? 0 : 1);
    int status = 0;
    if (maker < 0 || waitpid(maker, &status, 0) != maker || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return std::fputs("find_bench: the archive could not be made\n", stderr), false;
    std::ofstream{mark};
  }
  for (size_t i = 0; i < size; ++i) {
    g.jpegs += KindOf(i) == kJpeg;
    g.sidecars += KindOf(i) == kSidecar;
  }
  std::fprintf(stderr, "find_bench: %zu deposits (%zu JPEGs, %zu sidecars) %s in %.1f s\n", size, g.jpegs,
               g.sidecars, reused ? "found" : "made", bench::Seconds(made));
  Run("sync");

  ArchiveFileSystem fs;
  Timing open;
  ResetPeak();
  const long resident = StatusKiB("VmRSS:");
  const auto opening = bench::Clock::now();
  if (!fs.Open(Utf8ToUtf16(g.archive), NormalizePassword(kPassword)) || !LoadTagDeposit(fs) || !LoadCategoryDeposit(fs))
    return std::fputs("find_bench: the archive could not be opened\n", stderr), false;
  open.first = open.median = bench::Seconds(opening);
  open.peakMiB = StatusKiB("VmHWM:") / 1024;
  open.growMiB = open.peakMiB - resident / 1024;
  Row(csv, size, "open", "-", "cofrix", open);

  const std::atomic<bool> never{false};
  for (const Query& q : kQueries) {
    FindQuery query;
    query.text = Utf8ToUtf16(q.text);
    query.options = q.options;
    if (o.Times("deposit"))
      for (const auto& [scope, name] : {std::pair{kFindScopeDeposits, "deposit"}, std::pair{kFindScopeTags, "deposit-tags"},
                                        std::pair{kFindScopeCategories, "deposit-categories"}}) {
        query.scope = scope;
        Row(csv, size, name, q.name, "cofrix", TimeSearch(o.rounds, [&] { return CollectDepositHits(fs, query, never); }));
      }
    query.scope = kFindScopeDeposits;
    query.pictureFields.fill(true);
    if (o.Times("picture"))
      Row(csv, size, "picture", q.name, "cofrix", TimeSearch(o.rounds, [&] { return CollectPictureHits(fs, query, never); }));
    query.pictureFields.fill(false);
    query.xmpProperties.fill(true);
    if (o.Times("xmp"))
      Row(csv, size, "xmp", q.name, "cofrix", TimeSearch(o.rounds, [&] { return CollectXmpHits(fs, query, never); }));

    const std::string tree = ShellQuote(g.tree);
    const std::string grepOptions = std::string(q.pathIgnoreCase ? "-iE " : "-E ");
    Timing t;
    if (o.Times("deposit") &&
        TimeTool(o.rounds, "find " + tree + " | grep " + grepOptions + ShellQuote(q.pathExpression), t))
      Row(csv, size, "deposit", q.name, "find|grep", t);
    t = {};
    if (o.Times("picture") && (g.jpegs <= o.exiftoolJpegs || (&q == &kQueries[0] && o.exiftoolJpegs > 0)) &&
        TimeTool(1,
                 "exiftool -fast2 -q -q -r -ext jpg -if " + ShellQuote(ExiftoolCondition(q.text)) +
                     " -p '$Directory/$FileName' " + tree,
                 t))
      Row(csv, size, "picture", q.name, "exiftool -fast2 -if", t);
    t = {};
    if (o.Times("xmp") && TimeTool(o.rounds, "grep -rlF --include='*.xmp' " + ShellQuote(q.text) + " " + tree, t))
      Row(csv, size, "xmp", q.name, "grep -rl", t);
  }

  if (largest && o.Times("picture")) {
    // Cancel in the middle of the slowest search: the flag is raised after a third of its usual time.
    FindQuery query;
    query.text = u"beach";
    query.pictureFields.fill(true);
    const Timing full = TimeSearch(1, [&] { return CollectPictureHits(fs, query, never); });
    std::atomic<bool> cancel{false};
    bench::Clock::time_point returned;
    FindOutcome outcome;
    std::thread worker([&] {
      outcome = CollectPictureHits(fs, query, cancel);
      returned = bench::Clock::now();
    });
    std::this_thread::sleep_for(std::chrono::duration<double>(full.median / 3));
    const auto raised = bench::Clock::now();
    cancel = true;
    worker.join();
    Timing stop;
    stop.first = stop.median = std::chrono::duration<double>(returned - raised).count();
    stop.hits = outcome.hits.size();
    Row(csv, size, "picture", outcome.cancelled ? "cancel" : "cancel-too-late", "cofrix", stop);
  }
  fs.Close();
  g_tagStore.Clear();
  ClearCategories();
  if (!o.keep && o.reuse.empty()) {
    fsys::remove_all(g.tree);
    fsys::remove(g.archive);
  }
  return true;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--sizes" && hasValue) {
      o.sizes.clear();
      std::stringstream list(argv[++i]);
      std::string item;
      while (std::getline(list, item, ','))
        if (const long n = std::atol(item.c_str()); n > 0) o.sizes.push_back(size_t(n));
      if (o.sizes.empty()) return false;
    } else if (a == "--rounds" && hasValue) {
      o.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--csv" && hasValue) {
      o.csv = argv[++i];
    } else if (a == "--dir" && hasValue) {
      o.dir = argv[++i];
    } else if (a == "--exiftool-jpegs" && hasValue) {
      o.exiftoolJpegs = size_t(std::atol(argv[++i]));
    } else if (a == "--reuse" && hasValue) {
      o.reuse = argv[++i];
    } else if (a == "--dialogs" && hasValue) {
      o.dialogs.clear();
      std::stringstream list(argv[++i]);
      std::string item;
      while (std::getline(list, item, ',')) {
        if (item != "deposit" && item != "picture" && item != "xmp") return false;
        o.dialogs.insert(item);
      }
      if (o.dialogs.empty()) return false;
    } else if (a == "--keep") {
      o.keep = true;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fputs("usage: find_bench [--sizes 1000,10000,100000] [--rounds N] [--csv FILE] [--dir DIR] [--keep]\n"
               "                  [--exiftool-jpegs M] [--reuse DIR] [--dialogs deposit,picture,xmp]\n", stderr);
    return 2;
  }
  std::string dir = o.reuse;
  if (dir.empty()) {
    const std::string base = o.dir.empty() ? fsys::temp_directory_path().string() : o.dir;
    std::string pattern = base + "/find_bench-XXXXXX";
    if (!mkdtemp(pattern.data())) return std::perror("find_bench: mkdtemp"), 2;
    dir = pattern;
  } else if (std::error_code error; !fsys::create_directories(dir, error) && error) {
    return std::perror("find_bench: --reuse"), 2;
  }
  FILE* csv = o.csv.empty() ? stdout : std::fopen(o.csv.c_str(), "w");
  if (!csv) return std::perror("find_bench: csv"), 2;
  std::fputs("deposits,dialog,query,side,hits,first_s,median_s,cpu_s,thread_cpu_s,peak_mib,grow_mib\n", csv);
  Templates templates;
  int status = 0;
  if (!xmp_init()) {
    std::fputs("find_bench: the XMP toolkit did not start\n", stderr);
    status = 2;
  } else if (!MakeTemplates(dir, templates)) {
    std::fputs("find_bench: the templates could not be made (convert, exiftool)\n", stderr);
    status = 2;
  } else {
    const size_t largest = *std::max_element(o.sizes.begin(), o.sizes.end());
    for (size_t size : o.sizes) {
      const std::string sub = dir + "/" + std::to_string(size);
      fsys::create_directories(sub);
      if (!BenchSize(o, sub, size, templates, csv, size == largest)) {
        status = 1;
        break;
      }
    }
    xmp_terminate();
  }
  if (csv != stdout) std::fclose(csv);
  if (!o.keep && o.reuse.empty()) fsys::remove_all(dir);
  return status;
}

// The real program on a password archive, driven through the display as a user drives it: the password
// typed into its dialog, a JPEG opened by a double-click in the deposit list and zoomed in by its key. What
// it shows is read back from screenshots.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(COFRIX_PROGRAM) && defined(COFRIX_ARCHIVE_BENCH)

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

int Shell(const std::string& command) { return std::system(command.c_str()); }

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// Polls `done` until it holds or `seconds` have passed; a slow machine only makes it wait longer.
bool WaitFor(const std::function<bool()>& done, int seconds = 60) {
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return true;
}

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool Near(const Rgb& o, int tolerance) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
  }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  int CenterX() const { return (left + right) / 2; }
  int CenterY() const { return (top + bottom) / 2; }
};

// The display's pixels, read from a screenshot in the binary PPM form.
class Screenshot {
 public:
  bool Take(const fs::path& file) {
    if (Shell("import -window root -depth 8 " + Quoted(file.string()) + " 2>/dev/null") != 0) return false;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> width_ >> height_ >> max;
    in.get();
    if (magic != "P6" || max != 255 || width_ <= 0 || height_ <= 0) return false;
    rgb_.resize(size_t(width_) * size_t(height_) * 3);
    in.read(reinterpret_cast<char*>(rgb_.data()), std::streamsize(rgb_.size()));
    return bool(in);
  }
  Rgb At(int x, int y) const {
    const size_t i = (size_t(y) * size_t(width_) + size_t(x)) * 3;
    return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
  }
  // The largest connected area of pixels near `colour`, and its pixel count.
  // `outside` leaves out areas that overlap it.
  std::optional<Box> LargestArea(const Rgb& colour, int tolerance, int minPixels,
                                 const std::optional<Box>& outside = std::nullopt) const {
    std::vector<uint8_t> seen(size_t(width_) * size_t(height_), 0);
    std::optional<Box> best;
    size_t bestCount = 0;
    std::vector<int> stack;
    for (int start = 0; start < width_ * height_; ++start) {
      if (seen[size_t(start)] || !At(start % width_, start / width_).Near(colour, tolerance)) continue;
      Box box{start % width_, start / width_, start % width_, start / width_};
      size_t count = 0;
      stack.assign(1, start);
      seen[size_t(start)] = 1;
      while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        ++count;
        const int x = p % width_, y = p / width_;
        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& n : next) {
          if (n[0] < 0 || n[1] < 0 || n[0] >= width_ || n[1] >= height_) continue;
          const int q = n[1] * width_ + n[0];
          if (seen[size_t(q)] || !At(n[0], n[1]).Near(colour, tolerance)) continue;
          seen[size_t(q)] = 1;
          stack.push_back(q);
        }
      }
      const bool overlaps = outside && box.left <= outside->right && outside->left <= box.right &&
                            box.top <= outside->bottom && outside->top <= box.bottom;
      if (!overlaps && count > bestCount) bestCount = count, best = box;
    }
    if (bestCount < size_t(minPixels)) return std::nullopt;
    return best;
  }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> rgb_;
};

class RealProgramPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v xdotool openbox convert import > /dev/null") != 0)
      GTEST_SKIP() << "xdotool, openbox and ImageMagick are needed";
    char pattern[] = "/tmp/cofrix-realpic-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    StartWindowManager();
  }
  void TearDown() override {
    if (HasFailure()) Keep("last");
    StopProgram();
    if (wm_ > 0) {
      kill(wm_, SIGTERM);
      waitpid(wm_, nullptr, 0);
    }
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  void StartWindowManager() {
    if (Shell("xdotool get_desktop > /dev/null 2>&1") == 0) return;
    char name[] = "openbox", noSession[] = "--sm-disable";
    char* argv[] = {name, noSession, nullptr};
    if (posix_spawnp(&wm_, "openbox", nullptr, nullptr, argv, environ) != 0) wm_ = 0;
    ASSERT_TRUE(WaitFor([] { return Shell("xdotool get_desktop > /dev/null 2>&1") == 0; }, 30));
  }

  void StartProgram(const fs::path& archive) {
    const std::string config = "XDG_CONFIG_HOME=" + (dir_ / "config").string();
    std::vector<std::string> env{config};
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = COFRIX_PROGRAM, path = archive.string();
    char* argv[] = {program.data(), path.data(), nullptr};
    ASSERT_EQ(posix_spawn(&program_, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  }
  void StopProgram() {
    if (program_ <= 0) return;
    kill(program_, SIGTERM);
    waitpid(program_, nullptr, 0);
    program_ = 0;
  }
  bool ProgramRuns() const { return program_ > 0 && waitpid(program_, nullptr, WNOHANG) == 0; }

  // The visible windows of the program, by their titles.
  std::vector<std::string> WindowNames() const {
    std::istringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(program_) + " 2>/dev/null"));
    std::vector<std::string> names;
    for (std::string id; ids >> id;) names.push_back(Output("xdotool getwindowname " + id + " 2>/dev/null"));
    return names;
  }

  bool Xdotool(const std::string& args) const { return Shell("xdotool " + args) == 0; }
  bool Shoot(Screenshot& shot) const { return shot.Take(ShotPath()); }
  fs::path ShotPath() const { return dir_ / "shot.ppm"; }
  // Keeps the screenshot of a step for a person to look at (COFRIX_KEEP_SHOTS names a folder).
  void Keep(const std::string& step) const {
    if (const char* folder = std::getenv("COFRIX_KEEP_SHOTS"))
      Shell("convert " + Quoted(ShotPath().string()) + " " + Quoted(std::string(folder) + "/" + step + ".png"));
  }

  fs::path dir_;
  pid_t wm_ = 0;
  pid_t program_ = 0;
};

TEST_F(RealProgramPictureTest, OpensAndZoomsAJpegOfAPasswordArchive) {
  // The picture: a known colour in the middle, a frame of another around it.
  const fs::path source = dir_ / "in";
  fs::create_directories(source);
  const fs::path jpeg = source / "sunset.jpg";
  ASSERT_EQ(Shell("convert -size 300x100 xc:'rgb(40,160,200)' -fill 'rgb(230,120,30)' -draw 'rectangle 0,0 299,9' "
                  "-quality 95 " + Quoted(jpeg.string())),
            0);
  const std::string centre = Output("convert " + Quoted(jpeg.string()) + " -format '%[fx:int(255*p{150,50}.r)] "
                                    "%[fx:int(255*p{150,50}.g)] %[fx:int(255*p{150,50}.b)]' info:");
  Rgb colour;
  ASSERT_EQ(std::sscanf(centre.c_str(), "%d %d %d", &colour.r, &colour.g, &colour.b), 3) << centre;
  const fs::path archive = dir_ / "photos.cxa";
  const std::string bench = COFRIX_ARCHIVE_BENCH;
  ASSERT_EQ(Shell(bench + " create " + Quoted(archive.string()) + " --password pw > /dev/null"), 0);
  ASSERT_EQ(Shell(bench + " add " + Quoted(archive.string()) + " " + Quoted(jpeg.string()) +
                  " --password pw > /dev/null"),
            0);

  StartProgram(archive);
  // The password question comes first.
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> names = WindowNames();
    return names.size() >= 2 || !ProgramRuns();
  })) << "no password dialog";
  ASSERT_TRUE(ProgramRuns());
  ASSERT_TRUE(Xdotool("type --delay 50 pw"));
  ASSERT_TRUE(Xdotool("key Return"));

  // The deposit list shows the JPEG's thumbnail in its colour: a double-click there opens it. The program
  // first offers to make the thumbnail the archive tool left out: its questions take their default button.
  Screenshot shot;
  std::optional<Box> thumb;
  ASSERT_TRUE(WaitFor([&] {
    if (WindowNames().size() > 1) Xdotool("key Return");
    return Shoot(shot) && (thumb = shot.LargestArea(colour, 12, 100));
  })) << "the deposit list shows no thumbnail of the picture";
  Keep("1-archive");
  ASSERT_TRUE(Xdotool("mousemove " + std::to_string(thumb->CenterX()) + " " + std::to_string(thumb->CenterY()) +
                      " click --repeat 2 --delay 80 1"));
  std::optional<Box> picture;
  ASSERT_TRUE(WaitFor([&] { return Shoot(shot) && (picture = shot.LargestArea(colour, 12, 20000, *thumb)); }))
      << "no picture tab";
  Keep("2-opened");
  // The picture's centre (row 50 of 100; the stripe holds rows 0..9 above the area found).
  const double extent = picture->Width() / 300.0;
  const int centreY = int(picture->top - 10 * extent + 50 * extent);
  const Rgb shown = shot.At(picture->CenterX(), centreY);
  EXPECT_TRUE(shown.Near(colour, 10)) << shown << " against " << colour;
  // Zoom In by its key: 1.25 times the fitted zoom (the wide picture now overflows the view's width only).
  const int extentHeight = picture->Height();
  ASSERT_TRUE(Xdotool("mousemove " + std::to_string(picture->CenterX()) + " " + std::to_string(picture->CenterY()) +
                      " click 1 key KP_Add"));
  ASSERT_TRUE(WaitFor([&] {
    return Shoot(shot) && (picture = shot.LargestArea(colour, 12, 20000, *thumb)) &&
           std::abs(picture->Height() - extentHeight * 1.25) <= 2;
  })) << "Zoom In did not show the picture at 125 % of the fitted size";
  Keep("3-zoomed");
}

}  // namespace

#endif

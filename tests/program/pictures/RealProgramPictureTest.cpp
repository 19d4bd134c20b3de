// The real program on a password archive, driven through the display as a user drives it: the password
// typed into its dialog, a JPEG opened by a double-click in the deposit list and zoomed in by its key. What
// it shows is read back from screenshots.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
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

#include "MinimalIccProfile.h"
#include "tests/app/support/WaitLimit.h"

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

// Polls `done` until it holds; fails once the suite's wait limit (WaitLimit.h) has passed, or `seconds` when a
// step needs longer than that even on an idle machine.
::testing::AssertionResult WaitFor(const std::function<bool()>& done, int seconds = 0) {
  const auto start = Clock::now();
  const auto until = start + WaitLimit(std::chrono::seconds(seconds));
  while (!done()) {
    if (Clock::now() > until) return WaitRanOut(Clock::now() - start);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return ::testing::AssertionSuccess();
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
    ASSERT_TRUE(WaitFor([] { return Shell("xdotool get_desktop > /dev/null 2>&1") == 0; })) << "no window manager";
  }

  // The frame fills the screen, so that a picture fits the document area beside the panes at 100 %.
  void FillTheScreen() const {
    const fs::path settings = dir_ / "config" / "TALWICK" / "cofrix.conf";
    fs::create_directories(settings.parent_path());
    std::ofstream(settings) << "[Workspace]\nMainWindowLeft=0\nMainWindowTop=0\nMainWindowWidth=1600\n"
                               "MainWindowHeight=1200\n";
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
  // Waits for the program to end by itself.
  bool WaitForExit() {
    const bool ended = bool(WaitFor([&] { return waitpid(program_, nullptr, WNOHANG) == program_; }));
    if (ended) program_ = 0;
    return ended;
  }
  bool ProgramRuns() const { return program_ > 0 && waitpid(program_, nullptr, WNOHANG) == 0; }

  // The visible windows of the program, by their titles.
  std::vector<std::string> WindowNames() const {
    std::istringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(program_) + " 2>/dev/null"));
    std::vector<std::string> names;
    for (std::string id; ids >> id;) names.push_back(Output("xdotool getwindowname " + id + " 2>/dev/null"));
    return names;
  }

  // The window the window manager stacks over all others.
  static std::string TopWindowName() {
    const std::string stacking = Output("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null");
    const size_t last = stacking.find_last_of(' ');
    if (last == std::string::npos) return {};
    std::string name = Output("xdotool getwindowname " + stacking.substr(last + 1) + " 2>/dev/null");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  }

  fs::path Source() const {
    fs::create_directories(dir_ / "in");
    return dir_ / "in";
  }
  fs::path Archive() const { return dir_ / "photos.cxa"; }
  void MakeArchive(const fs::path& picture) const {
    const std::string bench = COFRIX_ARCHIVE_BENCH;
    ASSERT_EQ(Shell(bench + " create " + Quoted(Archive().string()) + " --password pw > /dev/null"), 0);
    ASSERT_EQ(Shell(bench + " add " + Quoted(Archive().string()) + " " + Quoted(picture.string()) +
                    " --password pw > /dev/null"),
              0);
  }
  // Starts the program on the archive and types the password into its question, which comes first.
  void StartAndUnlock() {
    ASSERT_NO_FATAL_FAILURE(StartProgram(Archive()));
    ASSERT_TRUE(WaitFor([&] { return WindowNames().size() >= 2 || !ProgramRuns(); })) << "no password dialog";
    ASSERT_TRUE(ProgramRuns());
    // The question stands over the frame, where the user sees it (it was once stacked under it, out of sight).
    ASSERT_TRUE(WaitFor([&] {
      const std::string top = TopWindowName();
      return !top.empty() && top.rfind("cofrix", 0) != 0;
    })) << "the password dialog is not on top: " << TopWindowName();
    ASSERT_TRUE(Xdotool("type --delay 50 pw"));
    ASSERT_TRUE(Xdotool("key Return"));
  }
  // The deposit list shows the picture's thumbnail in `colour`. The program first offers to make the
  // thumbnail the archive tool left out: its questions take their default button.
  void FindThumbnail(Screenshot& shot, const Rgb& colour, std::optional<Box>& thumb) {
    ASSERT_TRUE(WaitFor([&] {
      if (WindowNames().size() > 1) Xdotool("key Return");
      return Shoot(shot) && (thumb = shot.LargestArea(colour, 12, 100));
    })) << "the deposit list shows no thumbnail of the picture";
  }
  bool DoubleClick(const Box& box) const {
    return Xdotool("mousemove " + std::to_string(box.CenterX()) + " " + std::to_string(box.CenterY()) +
                   " click --repeat 2 --delay 80 1");
  }

  // Waits until the program's main thread waits for input, twice in a row: it has handled every event sent
  // before. A press it takes late makes the toolkit drop the moves that arrived with it.
  bool WaitUntilIdle() const {
    const std::string file = "/proc/" + std::to_string(program_) + "/syscall";
    auto waiting = [&] {
      std::ifstream in(file);
      long call = -1;
      in >> call;
#ifdef SYS_poll
      if (call == SYS_poll) return true;
#endif
      return call == SYS_ppoll;
    };
    int inARow = 0;
    return bool(WaitFor([&] {
      inARow = waiting() ? inARow + 1 : 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      return inARow >= 2;
    }));
  }
  // Pointer and key actions, each handled by the program before the next is sent.
  bool XdotoolSteps(std::initializer_list<std::string> steps) const {
    for (const std::string& step : steps)
      if (!Xdotool(step) || !WaitUntilIdle()) return false;
    return true;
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
  const fs::path jpeg = Source() / "sunset.jpg";
  ASSERT_EQ(Shell("convert -size 300x100 xc:'rgb(40,160,200)' -fill 'rgb(230,120,30)' -draw 'rectangle 0,0 299,9' "
                  "-quality 95 " + Quoted(jpeg.string())),
            0);
  const std::string centre = Output("convert " + Quoted(jpeg.string()) + " -format '%[fx:int(255*p{150,50}.r)] "
                                    "%[fx:int(255*p{150,50}.g)] %[fx:int(255*p{150,50}.b)]' info:");
  Rgb colour;
  ASSERT_EQ(std::sscanf(centre.c_str(), "%d %d %d", &colour.r, &colour.g, &colour.b), 3) << centre;
  ASSERT_NO_FATAL_FAILURE(MakeArchive(jpeg));
  ASSERT_NO_FATAL_FAILURE(StartAndUnlock());

  Screenshot shot;
  std::optional<Box> thumb;
  ASSERT_NO_FATAL_FAILURE(FindThumbnail(shot, colour, thumb));
  Keep("1-archive");
  ASSERT_TRUE(DoubleClick(*thumb));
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

// Zoom Original from the fit keeps the picture's middle in the middle of the view, with no band over it; Save
// As by its key (Ctrl+Shift+S) writes the picture as a PNG deposit through the archive's save dialog.
TEST_F(RealProgramPictureTest, ZoomOriginalFromTheFitAndSaveAsPng) {
  const fs::path jpeg = Source() / "wide.jpg";
  const Rgb sky{40, 160, 200}, mark{230, 120, 30};
  ASSERT_EQ(Shell("convert -size 1200x800 xc:'rgb(40,160,200)' -fill 'rgb(230,120,30)' -draw 'rectangle 500,300 "
                  "699,499' -quality 95 " + Quoted(jpeg.string())),
            0);
  ASSERT_NO_FATAL_FAILURE(MakeArchive(jpeg));
  ASSERT_NO_FATAL_FAILURE(StartAndUnlock());
  Screenshot shot;
  std::optional<Box> thumb, view;
  ASSERT_NO_FATAL_FAILURE(FindThumbnail(shot, sky, thumb));
  ASSERT_TRUE(DoubleClick(*thumb));
  // Fitted: the picture's 3:2 area, with black above and below it in the view.
  ASSERT_TRUE(WaitFor([&] { return Shoot(shot) && (view = shot.LargestArea(sky, 12, 20000, *thumb)); }))
      << "no picture tab";
  Keep("zoom-1-fitted");
  ASSERT_TRUE(Xdotool("mousemove " + std::to_string(view->CenterX()) + " " + std::to_string(view->CenterY()) +
                      " click 1 key KP_Divide"));
  // At 100 % the 200 x 200 mark sits in the middle of the view, which the picture fills: no black band.
  std::optional<Box> shown;
  ASSERT_TRUE(WaitFor([&] {
    return Shoot(shot) && (shown = shot.LargestArea(mark, 16, 2000, *thumb)) && std::abs(shown->Width() - 200) <= 2;
  })) << "Zoom Original did not show the mark at 100 %";
  Keep("zoom-2-original");
  const std::optional<Box> filled = shot.LargestArea(sky, 12, 20000, *thumb);
  ASSERT_TRUE(filled);
  EXPECT_NEAR(shown->CenterX(), filled->CenterX(), 3);
  EXPECT_NEAR(shown->CenterY(), filled->CenterY(), 3);
  EXPECT_FALSE(shot.LargestArea(Rgb{0, 0, 0}, 4, 4000, *thumb)) << "a black band is left in the view";

  ASSERT_TRUE(Xdotool("key ctrl+shift+s"));
  ASSERT_TRUE(WaitFor([&] { return WindowNames().size() >= 2; })) << "Ctrl+Shift+S asked for no name";
  ASSERT_TRUE(WaitUntilIdle());
  ASSERT_TRUE(Xdotool("key ctrl+a type --delay 40 wide.png"));
  ASSERT_TRUE(Xdotool("key Return"));
  ASSERT_TRUE(WaitFor([&] { return WindowNames().size() == 1; })) << "the save dialog stayed";
  Keep("zoom-3-saved");
  ASSERT_TRUE(Xdotool("key --delay 300 F10 f x"));
  ASSERT_TRUE(WaitForExit()) << "File Exit did not end the program";
  const fs::path out = dir_ / "out";
  ASSERT_EQ(Shell(std::string(COFRIX_ARCHIVE_BENCH) + " extract " + Quoted(Archive().string()) + " " +
                  Quoted(out.string()) + " --password pw > /dev/null"),
            0);
  EXPECT_EQ(Output("identify -format '%w x %h %m' " + Quoted((out / "wide.png").string())), "1200 x 800 PNG");
  EXPECT_EQ(Output("identify -format '%m' " + Quoted((out / "wide.jpg").string())), "JPEG");
}

// Save (Ctrl+S) of a picture from a 16-bit PNG says first that the file gets 8 bits a sample; the file then has
// 8, and the next Save says nothing more.
TEST_F(RealProgramPictureTest, SaveOfASixteenBitPngSaysOnceThatItBecomesEightBits) {
  const fs::path png = Source() / "deep.png";
  const Rgb sky{40, 160, 200};
  ASSERT_EQ(Shell("convert -size 300x200 xc:'rgb(40,160,200)' -depth 16 PNG48:" + Quoted(png.string())), 0);
  ASSERT_EQ(Output("identify -format %z " + Quoted(png.string())), "16");
  ASSERT_NO_FATAL_FAILURE(MakeArchive(png));
  ASSERT_NO_FATAL_FAILURE(StartAndUnlock());
  Screenshot shot;
  std::optional<Box> thumb, view;
  ASSERT_NO_FATAL_FAILURE(FindThumbnail(shot, sky, thumb));
  ASSERT_TRUE(DoubleClick(*thumb));
  ASSERT_TRUE(WaitFor([&] { return Shoot(shot) && (view = shot.LargestArea(sky, 12, 20000, *thumb)); }))
      << "no picture tab";
  ASSERT_TRUE(Xdotool("mousemove " + std::to_string(view->CenterX()) + " " + std::to_string(view->CenterY()) +
                      " click 1"));
  ASSERT_TRUE(WaitUntilIdle());
  ASSERT_TRUE(Xdotool("key ctrl+s"));
  ASSERT_TRUE(WaitFor([&] { return WindowNames().size() >= 2; })) << "Save said nothing before it wrote";
  ASSERT_TRUE(WaitUntilIdle());
  ASSERT_TRUE(Shoot(shot));
  Keep("deep-1-told");
  ASSERT_TRUE(Xdotool("key Return"));
  ASSERT_TRUE(WaitFor([&] { return WindowNames().size() == 1; })) << "the message stayed";
  ASSERT_TRUE(WaitUntilIdle());
  ASSERT_TRUE(Xdotool("key ctrl+s"));
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(WindowNames().size(), 1u) << "the second Save spoke again";
  ASSERT_TRUE(Xdotool("key --delay 300 F10 f x"));
  ASSERT_TRUE(WaitForExit()) << "File Exit did not end the program";
  const fs::path out = dir_ / "out";
  ASSERT_EQ(Shell(std::string(COFRIX_ARCHIVE_BENCH) + " extract " + Quoted(Archive().string()) + " " +
                  Quoted(out.string()) + " --password pw > /dev/null"),
            0);
  EXPECT_EQ(Output("identify -format '%w x %h %z' " + Quoted((out / "deep.png").string())), "300 x 200 8");
}

// The picture: four coloured quarters, so that what a crop kept shows in the sizes of the quarters' areas.
struct Quarters {
  static constexpr int kWidth = 300, kHeight = 200;
  Rgb topLeft{220, 30, 30}, topRight{30, 200, 60}, bottomLeft{150, 40, 200}, bottomRight{240, 210, 20};
  std::string Draw() const {
    auto colour = [](const Rgb& c) {
      return "'rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")'";
    };
    auto quarter = [&](const Rgb& c, int x0, int y0) {
      return " -fill " + colour(c) + " -draw 'rectangle " + std::to_string(x0) + "," + std::to_string(y0) + " " +
             std::to_string(x0 + kWidth / 2 - 1) + "," + std::to_string(y0 + kHeight / 2 - 1) + "'";
    };
    return "convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " xc:white" +
           quarter(topLeft, 0, 0) + quarter(topRight, kWidth / 2, 0) + quarter(bottomLeft, 0, kHeight / 2) +
           quarter(bottomRight, kWidth / 2, kHeight / 2) + " -quality 95";
  }
};

// The quarters picture opened from the deposit list at 100 %, with the picture rectangle from picture point
// (50, 40) to (250, 140) selected by a Shift drag of the select tool; `red` is the top left quarter's area.
class QuartersSelected : public RealProgramPictureTest {
 protected:
  void OpenAndSelect() {
    const fs::path jpeg = Source() / "quarters.jpg";
    ASSERT_EQ(Shell(quarters.Draw() + " " + Quoted(jpeg.string())), 0);
    ASSERT_NO_FATAL_FAILURE(MakeArchive(jpeg));
    FillTheScreen();
    ASSERT_NO_FATAL_FAILURE(StartAndUnlock());
    ASSERT_NO_FATAL_FAILURE(FindThumbnail(shot, quarters.topLeft, thumb));
    ASSERT_TRUE(DoubleClick(*thumb));
    ASSERT_TRUE(WaitFor([&] { return Shoot(shot) && (red = shot.LargestArea(quarters.topLeft, 16, 5000, *thumb)); }))
        << "no picture tab";
    Keep("select-1-opened");

    // Zoom Original by its key, so that a screen pixel is a picture pixel: the top left quarter is 150 x 100.
    ASSERT_TRUE(Xdotool("key KP_Divide"));
    ASSERT_TRUE(WaitFor([&] {
      return Shoot(shot) && (red = shot.LargestArea(quarters.topLeft, 16, 5000, *thumb)) &&
             std::abs(red->Width() - 150) <= 2 && std::abs(red->Height() - 100) <= 2;
    })) << "Zoom Original did not show the picture at 100 %";
    Keep("select-2-original");

    // The select tool by its key tips (F10, the View tab, its Select button), then a Shift rectangle dragged:
    // the first move while the button is down is the first corner.
    x0 = red->left, y0 = red->top;
    ASSERT_TRUE(Xdotool("key --delay 300 F10 v s e"));
    ASSERT_TRUE(XdotoolSteps({"mousemove " + At(45, 35), "keydown shift mousedown 1", "mousemove " + At(50, 40),
                              "mousemove " + At(150, 90), "mousemove " + At(250, 140), "mouseup 1 keyup shift"}));
    Keep("select-3-selected");
  }
  // The screen place of a picture point at 100 %.
  std::string At(int x, int y) const { return std::to_string(x0 + x) + " " + std::to_string(y0 + y); }

  const Quarters quarters;
  Screenshot shot;
  std::optional<Box> thumb, red;
  int x0 = 0, y0 = 0;
};

TEST_F(QuartersSelected, SelectsCropsSavesAndReopensAJpeg) {
  ASSERT_NO_FATAL_FAILURE(OpenAndSelect());
  // Crop by the key tips of the Tool tab: the picture keeps 200 x 100, its top left quarter 100 x 60 and its
  // bottom right 100 x 40.
  ASSERT_TRUE(Xdotool("key --delay 300 F10 t h"));
  std::optional<Box> yellow;
  ASSERT_TRUE(WaitFor([&] {
    return Shoot(shot) && (red = shot.LargestArea(quarters.topLeft, 16, 2000, *thumb)) &&
           (yellow = shot.LargestArea(quarters.bottomRight, 16, 2000, *thumb)) &&
           std::abs(red->Width() - 100) <= 2 && std::abs(red->Height() - 60) <= 2 &&
           std::abs(yellow->Width() - 100) <= 2 && std::abs(yellow->Height() - 40) <= 2;
  })) << "Crop did not keep the selected 200 x 100";
  Keep("crop-4-cropped");

  // Ctrl+S saves the JPEG in place; Close File (the application menu's "Close File") then closes the tab
  // without a question, which would come only for unsaved changes.
  ASSERT_TRUE(Xdotool("key ctrl+s"));
  ASSERT_TRUE(Xdotool("key --delay 300 F10 f l"));
  ASSERT_TRUE(WaitFor([&] { return Shoot(shot) && !shot.LargestArea(quarters.topLeft, 16, 2000, *thumb); }))
      << "the picture tab did not close";
  EXPECT_EQ(WindowNames().size(), 1u) << "closing the saved picture asked a question";
  Keep("crop-5-closed");

  // Opened again from the deposit list (in the view mode last chosen): the cropped picture's proportions.
  ASSERT_NO_FATAL_FAILURE(FindThumbnail(shot, quarters.topLeft, thumb));
  ASSERT_TRUE(DoubleClick(*thumb));
  ASSERT_TRUE(WaitFor([&] {
    return Shoot(shot) && (red = shot.LargestArea(quarters.topLeft, 16, 5000, *thumb)) &&
           (yellow = shot.LargestArea(quarters.bottomRight, 16, 2000, *thumb));
  })) << "the saved picture did not open again";
  Keep("crop-6-reopened");
  const double height = red->Height() + yellow->Height();
  EXPECT_NEAR(red->Height() / height, 0.6, 0.03);
  EXPECT_NEAR((red->Width() + yellow->Width()) / height, 2.0, 0.05);

  // The deposit itself, read back by the archive tool once the program has ended by File Exit.
  ASSERT_TRUE(Xdotool("key --delay 300 F10 f x"));
  ASSERT_TRUE(WaitForExit()) << "File Exit did not end the program";
  const fs::path out = dir_ / "out";
  ASSERT_EQ(Shell(std::string(COFRIX_ARCHIVE_BENCH) + " extract " + Quoted(Archive().string()) + " " +
                  Quoted(out.string()) + " --password pw > /dev/null"),
            0);
  EXPECT_EQ(Output("identify -format '%w x %h %m' " + Quoted((out / "quarters.jpg").string())), "200 x 100 JPEG");
}

// A click into the picture gives it the keyboard, with either button: Ctrl+C then puts the selection on the
// clipboard as a picture other programs paste (xclip asks for PNG), and so does the ribbon's Copy by its key tips.
TEST_F(QuartersSelected, CopyPutsTheSelectionOnTheClipboard) {
  if (Shell("command -v xclip > /dev/null") != 0) GTEST_SKIP() << "xclip is needed";
  ASSERT_NO_FATAL_FAILURE(OpenAndSelect());
  const fs::path pasted = dir_ / "pasted.png";
  // The clipboard's picture as another program reads it: its size and the sizes of two quarters' areas.
  auto clipboardHoldsTheSelection = [&] {
    if (Shell("xclip -selection clipboard -t image/png -o > " + Quoted(pasted.string()) + " 2>/dev/null") != 0)
      return false;
    const std::string size = Output("identify -format '%w x %h' " + Quoted(pasted.string()) + " 2>/dev/null");
    const std::string topLeft = Output("convert " + Quoted(pasted.string()) + " -format '%[pixel:p{10,10}]' info:");
    const std::string bottomRight =
        Output("convert " + Quoted(pasted.string()) + " -format '%[pixel:p{190,90}]' info:");
    return size == "200 x 100" && topLeft.find("srgb(2") == 0 && bottomRight.find("srgb(2") == 0;
  };
  // Last, the deposit list takes the keyboard by a click beside its thumbnail, and a right click into the
  // picture (which keeps a rectangle selection: it would start turning it) takes it back.
  const std::string list = std::to_string(thumb->right + 150) + " " + std::to_string(thumb->bottom + 60);
  const std::vector<std::vector<std::string>> copies = {
      {"key ctrl+c"},
      {"key --delay 300 F10 h c"},
      {"mousemove " + list + " click 1", "mousemove " + At(150, 90) + " click 3", "key ctrl+c"}};
  for (const std::vector<std::string>& steps : copies) {
    SCOPED_TRACE(steps.front());
    // Something else is on the clipboard first, so that only this copy can put the picture there.
    ASSERT_EQ(Shell("echo nothing | xclip -selection clipboard -i"), 0);
    ASSERT_TRUE(WaitFor([] { return Output("xclip -selection clipboard -o 2>/dev/null") == "nothing\n"; }, 30));
    for (const std::string& step : steps) ASSERT_TRUE(Xdotool(step) && WaitUntilIdle()) << step;
    EXPECT_TRUE(WaitFor(clipboardHoldsTheSelection, 30))
        << "the clipboard holds no 200 x 100 picture of the selection: "
        << Output("identify -format '%w x %h' " + Quoted(pasted.string()) + " 2>&1");
  }
  Keep("copy-2-copied");
}

// An operation chosen from the picture's context menu and a save, each in the running program, on three photos:
// a 4:4:4 JPEG at 300 dpi keeps its sampling and resolution, a CMYK JPEG loses the CMYK profile that no longer
// fits its RGB pixels (and the message before the save names it), and a portrait camera JPEG saved as TIFF
// keeps its orientation. exiftool and ImageMagick read the saved deposits.
TEST_F(RealProgramPictureTest, ContextMenuOperationThenSaveKeepsWhatThePictureMeans) {
  if (Shell("command -v exiftool > /dev/null") != 0) GTEST_SKIP() << "exiftool is needed";
  struct Photo {
    const char* name;
    std::string make;   // with the picture's left half in `left`, the right half in another colour
    Rgb left;
    bool negative;       // Negative (Picture, N) rather than Mirror (M), which would make the orientation upright
    const char* saveAs;  // nullptr: Ctrl+S in place
    std::string check;   // a shell command on the saved file "saved" that prints what must be
    std::string expected;
  };
  const std::string halves = "-fill 'rgb(40,170,60)' -draw 'rectangle 150,0 299,199' ";
  const std::vector<Photo> photos = {
      {"fine.jpg", "convert -size 300x200 xc:'rgb(200,40,40)' " + halves +
                   "-sampling-factor 1x1 -density 300 -units PixelsPerInch -quality 95 fine.jpg && exiftool -q "
                   "-overwrite_original -XResolution=300 -YResolution=300 -ResolutionUnit=inches fine.jpg",
       {200, 40, 40}, false, nullptr,
       "identify -format '%[jpeg:sampling-factor] ' saved && exiftool -s3 -n -JFIF:XResolution -EXIF:XResolution saved",
       "1x1,1x1,1x1 300\n300\n"},
      {"print.jpg", "convert -size 300x200 xc:'cmyk(0,255,255,0)' -fill 'cmyk(255,0,255,0)' -draw 'rectangle 150,0 "
                    "299,199' -quality 95 print.jpg && exiftool -q -overwrite_original '-ICC_Profile<=" +
                    (dir_ / "cmyk.icc").string() + "' print.jpg",
       {255, 0, 0}, false, nullptr, "exiftool -s3 -ICC_Profile:ColorSpaceData saved; echo end", "end\n"},
      {"portrait.jpg", "convert -size 300x200 xc:'rgb(200,40,40)' " + halves +
                       "-quality 95 portrait.jpg && exiftool -q -overwrite_original -Make=Camera -Model=One "
                       "-Orientation#=6 portrait.jpg",
       {200, 40, 40}, true, "portrait.tif", "exiftool -s3 -n -Orientation saved", "6\n"},
  };
  std::ofstream(dir_ / "cmyk.icc", std::ios::binary) << MinimalIccProfile("CMYK");
  for (const Photo& photo : photos) {
    SCOPED_TRACE(photo.name);
    ASSERT_EQ(Shell("cd " + Quoted(Source().string()) + " && " + photo.make), 0) << photo.make;
    if (photo.name == std::string("print.jpg")) {
      ASSERT_EQ(Output("exiftool -s3 -ICC_Profile:ColorSpaceData " + Quoted((Source() / photo.name).string())), "CMYK\n");
    }
    fs::remove(Archive());
    ASSERT_NO_FATAL_FAILURE(MakeArchive(Source() / photo.name));
    ASSERT_NO_FATAL_FAILURE(StartAndUnlock());
    Screenshot shot;
    std::optional<Box> thumb, left;
    ASSERT_NO_FATAL_FAILURE(FindThumbnail(shot, photo.left, thumb));
    ASSERT_TRUE(DoubleClick(*thumb));
    ASSERT_TRUE(WaitFor([&] { return Shoot(shot) && (left = shot.LargestArea(photo.left, 16, 5000, *thumb)); }))
        << "no picture tab";
    Keep(std::string("meaning-1-") + photo.name);
    // Mirror puts the left half's colour on the right; Negative turns it into its opposite.
    const int oldCentre = left->CenterX();
    const Rgb opposite{255 - photo.left.r, 255 - photo.left.g, 255 - photo.left.b};
    ASSERT_TRUE(XdotoolSteps({"mousemove " + std::to_string(left->CenterX()) + " " + std::to_string(left->CenterY()),
                              "click 3", photo.negative ? "key u n" : "key m"}));
    ASSERT_TRUE(WaitFor([&] {
      if (!Shoot(shot)) return false;
      if (photo.negative) return bool(shot.LargestArea(opposite, 16, 5000, *thumb));
      return (left = shot.LargestArea(photo.left, 16, 5000, *thumb)) && left->CenterX() > oldCentre + 20;
    })) << "the operation from the context menu did not change the picture";
    Keep(std::string("meaning-2-mirrored-") + photo.name);
    if (photo.saveAs) {
      ASSERT_TRUE(Xdotool("key ctrl+shift+s"));
      ASSERT_TRUE(WaitFor([&] { return WindowNames().size() >= 2; })) << "Ctrl+Shift+S asked for no name";
      ASSERT_TRUE(WaitUntilIdle());
      ASSERT_TRUE(Xdotool(std::string("key ctrl+a type --delay 40 ") + photo.saveAs));
      ASSERT_TRUE(Xdotool("key Return"));
    } else {
      ASSERT_TRUE(Xdotool("key ctrl+s"));
    }
    // A message before the save (a profile left out) takes its default button.
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(WaitFor([&] {
      if (WindowNames().size() > 1) Xdotool("key Return");
      return WindowNames().size() == 1;
    })) << "the save left a window open";
    Keep(std::string("meaning-3-saved-") + photo.name);
    ASSERT_TRUE(Xdotool("key --delay 300 F10 f x"));
    ASSERT_TRUE(WaitForExit()) << "File Exit did not end the program (the picture was not saved?)";
    const fs::path out = dir_ / "out";
    fs::remove_all(out);
    ASSERT_EQ(Shell(std::string(COFRIX_ARCHIVE_BENCH) + " extract " + Quoted(Archive().string()) + " " +
                    Quoted(out.string()) + " --password pw > /dev/null"),
              0);
    const fs::path saved = out / (photo.saveAs ? photo.saveAs : photo.name);
    ASSERT_TRUE(fs::exists(saved));
    std::string check = photo.check;
    for (size_t at; (at = check.find("saved")) != std::string::npos;) check.replace(at, 5, Quoted(saved.string()));
    EXPECT_EQ(Output(check), photo.expected) << check;
  }
}

}  // namespace

#endif

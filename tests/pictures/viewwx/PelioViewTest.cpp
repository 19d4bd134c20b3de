// The picture view's window on a recording document: the screen shows the picture where the mapping puts it
// in every mode, real pointer input selects the pixels under the pointer, the outline marches with its
// timer, the wheel steps through deposits, and the printout fits the page.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/timer.h>

#include "app/shell/UpdateHint.h"
#include "pictures/view/MarchingAnts.h"
#include "pictures/viewwx/PelioView.h"
#include "pictures/viewwx/PicturePrintout.h"
#include "resources/resource.h"
#include "tests/app/support/ScreenInput.h"
#include "tests/app/support/WxLibraryEnvironment.h"
#include "tests/pictures/view/FakeViewHost.h"

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WxLibraryEnvironment);

uint32_t Rgb(RgbQuad c) { return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue; }

class ManualTimer : public ViewTimer {
 public:
  explicit ManualTimer(std::function<void()> tick) : m_tick(std::move(tick)) {}
  void Start(int milliseconds) override { interval = milliseconds, running = true; }
  void Stop() override { running = false; }
  bool IsRunning() const override { return running; }
  void Tick() {
    if (running) m_tick();
  }
  int interval = 0;
  bool running = false;

 private:
  std::function<void()> m_tick;
};

class PelioViewWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    frame = new wxFrame(nullptr, wxID_ANY, "picture view", wxPoint(40, 30), wxSize(440, 340));
    view = new CPelioView(frame, host, PictureOptions{}, [this](std::function<void()> tick) {
      auto timer = std::make_unique<ManualTimer>(std::move(tick));
      timers.push_back(timer.get());
      return std::unique_ptr<ViewTimer>(std::move(timer));
    });
    frame->Show();
    ASSERT_TRUE(RunUntil([this] { return view->IsShownOnScreen() && view->GetClientSize().x > 100; }))
        << "the view did not show";
    Settle(300);
  }
  void TearDown() override {
    frame->Destroy();
    Settle(50);
  }
  void Load() {
    view->OnUpdate(kHintPictureLoaded);
    view->Update();
  }
  wxPoint OnScreen(double x, double y) const { return view->ClientToScreen(wxPoint(int(x), int(y))); }
  std::string At(wxPoint p) const { return std::to_string(p.x) + " " + std::to_string(p.y); }
  // Shows a 200 x 100 gradient; the client's centre on the screen, for xdotool.
  std::string ShowGradient() {
    host.MakeGradient(200, 100);
    Load();
    const wxSize client = view->GetClientSize();
    return At(OnScreen(client.x / 2, client.y / 2));
  }

  // The print preview's frame once it shows, null when none comes.
  static wxPreviewFrame* ShownPreview() {
    wxPreviewFrame* preview = nullptr;
    RunUntil([&] {
      for (wxWindow* top : wxTopLevelWindows)
        if ((preview = dynamic_cast<wxPreviewFrame*>(top)) && preview->IsShown()) return true;
      preview = nullptr;
      return false;
    });
    return preview;
  }

  FakeViewHost host;
  wxFrame* frame = nullptr;
  CPelioView* view = nullptr;
  std::vector<ManualTimer*> timers;  // the outline's, then the animation's
};

TEST_F(PelioViewWindow, TheScreenShowsEachPixelWhereTheMappingPutsIt) {
  // Nine blocks of distinct colours; the middle one green.
  CPicture blocks;
  ASSERT_TRUE(blocks.Create(90, 60, 24));
  const uint32_t colors[9] = {0xC00000, 0x00C0C0, 0x0000C0, 0xC0C000, 0x00FF00, 0xC000C0, 0x808080, 0xFFFFFF, 0x603000};
  for (uint32_t y = 0; y < 60; ++y)
    for (uint32_t x = 0; x < 90; ++x) blocks.SetPixelColor(x, y, RgbQuad::FromRgb(colors[(y / 20) * 3 + x / 30]));
  // A picture far too big to hold zoomed: 10,000 pixels a side at zoom 16, seen near its middle.
  CPicture huge;
  ASSERT_TRUE(huge.Create(10000, 10000, 1));
  huge.Palette()[1] = RgbQuad::FromRgb(0xFFFFFF);
  for (uint32_t y = 4990; y < 5030; ++y)
    for (uint32_t x = 4990; x < 5030; ++x) huge.SetPixelIndex(x, y, ((x / 3 + y / 2) & 1));

  struct Case {
    const char* name;
    const CPicture* picture;
    PictureViewMode mode;
    float zoom;
    int scrollX, scrollY;
  } cases[] = {
      {"zoom extent", &blocks, kViewZoomExtent, 1, 0, 0},
      {"stretch", &blocks, kViewStretch, 1, 0, 0},
      {"normal at 3, scrolled", &blocks, kViewNormal, 3, 50, 20},
      {"normal at 16, 10000 square", &huge, kViewNormal, 16, 4995 * 16, 4995 * 16},
  };
  for (const Case& c : cases) {
    host.picture = *c.picture;
    host.mode = c.mode;
    host.zoom = c.zoom;
    Load();
    view->Model().SetScrollPosition(c.scrollX, c.scrollY);
    view->Refresh();
    view->Update();
    const wxImage screen = ScreenImage();
    const PictureViewLayout& layout = view->Model().Layout();
    const wxSize client = view->GetClientSize();
    int onPicture = 0;
    // Clear of the bottom and right edges, where the toolkit may lay its scroll bars over the window.
    for (int i = 1; i < 7; ++i) {
      for (int j = 1; j < 7; ++j) {
        const double x = client.x * i / 8.0 + 0.5, y = client.y * j / 8.0 + 0.5;
        const PicturePoint p = layout.PixelAt(int(x), int(y));
        const uint32_t expected =
            layout.IsInside(p) ? Rgb(c.picture->GetPixelColor(uint32_t(p.x), uint32_t(p.y))) : 0u;  // black brush
        onPicture += layout.IsInside(p);
        EXPECT_EQ(ScreenPixel(screen, OnScreen(x, y)), expected) << c.name << " at " << x << "," << y;
      }
    }
    EXPECT_GT(onPicture, 6) << c.name;
  }
  // Fitted, the client's centre shows the picture's centre.
  host.picture = blocks;
  host.mode = kViewZoomExtent;
  Load();
  const wxSize client = view->GetClientSize();
  EXPECT_EQ(ScreenPixel(ScreenImage(), OnScreen(client.x / 2, client.y / 2)), 0x00FF00u);
}

// A Shift-drag with the select tool: the pointer's pixels (read back from the screen, where the gradient
// tells each pixel's coordinates) are the rectangle's corners; then the outline marches with its timer.
TEST_F(PelioViewWindow, ARealShiftDragSelectsThePixelsUnderThePointer) {
  host.MakeGradient(200, 100);
  host.mode = kViewZoomExtent;
  host.tool = kToolSelect;
  Load();
  const wxImage before = ScreenImage();
  const wxSize client = view->GetClientSize();
  const wxPoint first = OnScreen(client.x * 0.2, client.y * 0.4), last = OnScreen(client.x * 0.7, client.y * 0.6);
  const wxPoint press(first.x - 3, first.y);
  // Pauses let the toolkit deliver each step instead of folding them into the release.
  ASSERT_TRUE(Xdotool("mousemove " + At(press) + " keydown shift mousedown 1 sleep 0.2 mousemove " + At(first) +
                      " sleep 0.2 mousemove " + At(wxPoint((first.x + last.x) / 2, last.y)) + " sleep 0.2 mousemove " +
                      At(last) + " sleep 0.2 mouseup 1 keyup shift"));
  const uint32_t a = ScreenPixel(before, first), b = ScreenPixel(before, last);
  const PicturePoint p0{int32_t(a >> 16), int32_t((a >> 8) & 255)}, p2{int32_t(b >> 16), int32_t((b >> 8) & 255)};
  ASSERT_TRUE(host.selection.rectangle);
  const std::vector<PicturePoint> expected = {p0, {p2.x, p0.y}, p2, {p0.x, p2.y}, p0};
  EXPECT_EQ(host.selection.points, expected);
  ASSERT_TRUE(host.picture.HasSelection());
  EXPECT_EQ(host.picture.GetSelectionBox(), (PictureBox{p0.x, p0.y, p2.x, p2.y}));

  // The outline: 333 ms steps, four of them swap white and black along it.
  ASSERT_EQ(timers.size(), 2u);
  ManualTimer& ants = *timers[0];
  ASSERT_TRUE(ants.running);
  EXPECT_EQ(ants.interval, kAntsIntervalMs);
  const auto corner = view->Model().Layout().PictureToClient(p0.x, p0.y);
  const wxPoint onOutline = OnScreen(std::trunc(corner.x) + 1, std::trunc(corner.y));
  const uint32_t dash = ScreenPixel(ScreenImage(), onOutline);
  ASSERT_TRUE(dash == 0xFFFFFFu || dash == 0u) << std::hex << dash;
  for (int i = 0; i < 4; ++i) ants.Tick();
  view->Update();
  EXPECT_EQ(ScreenPixel(ScreenImage(), onOutline), dash ^ 0xFFFFFFu);
  EXPECT_EQ(view->Model().AntsPhase(), 4);
  // A fresh press stops it.
  ASSERT_TRUE(Xdotool("mousemove " + At(OnScreen(5, 5)) + " click 1"));
  EXPECT_FALSE(ants.running);
}

TEST_F(PelioViewWindow, RealWheelStepsThroughDepositsOrZoomsWithCtrl) {
  host.mode = kViewZoomExtent;
  const std::string centre = ShowGradient();
  ASSERT_TRUE(Xdotool("mousemove " + centre + " click 4"));
  EXPECT_EQ(host.previous, 1);
  ASSERT_TRUE(Xdotool("mousemove " + centre + " click 5"));
  EXPECT_EQ(host.next, 1);
  const float fitted = host.zoom;
  ASSERT_TRUE(Xdotool("mousemove " + centre + " keydown ctrl click 4 keyup ctrl"));
  EXPECT_EQ(host.mode, kViewNormal);
  EXPECT_GT(host.zoom, fitted);
  EXPECT_EQ(host.previous, 1);
}

TEST_F(PelioViewWindow, AnimationTimerTakesEachFramesDelay) {
  host.MakeGradient(20, 20);
  host.picture.SetFrameDelay(7);
  host.playing = true;
  Load();
  ManualTimer& frames = *timers[1];
  view->PlayAnimation(true);
  EXPECT_EQ(frames.interval, 200);
  frames.Tick();
  EXPECT_EQ(host.nextFrames, 1u);
  EXPECT_EQ(frames.interval, 70);
  view->PlayAnimation(false);
  EXPECT_FALSE(frames.running);
  // A document that stopped playing stops the timer at its next step.
  view->PlayAnimation(true);
  host.playing = false;
  frames.Tick();
  EXPECT_FALSE(frames.running);
  EXPECT_EQ(host.nextFrames, 1u);
}

// Each step of the animation is on the screen, and the pointer's read-out (real pointer input) reads the frame
// the screen shows; frames without a delay play at ten a second.
TEST_F(PelioViewWindow, PlayingShowsEachFrameOnTheScreen) {
  CPicture frames[2];
  const uint32_t colours[2] = {0xFF0000, 0x0000FF};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(frames[i].Create(60, 40, 24));
    for (uint32_t y = 0; y < 40; ++y)
      for (uint32_t x = 0; x < 60; ++x) frames[i].SetPixelColor(x, y, RgbQuad::FromRgb(colours[i]));
  }
  host.picture = frames[0];
  host.picture.Frames() = {frames[0], frames[1]};
  host.showFrames = true;
  host.playing = true;
  host.mode = kViewZoomExtent;
  Load();
  const wxSize client = view->GetClientSize();
  const wxPoint centre = OnScreen(client.x / 2, client.y / 2);
  EXPECT_EQ(ScreenPixel(ScreenImage(), centre), colours[0]);
  // The pointer is in the view before the steps: a jump in from outside brings the view no motion of its own
  // (an earlier test left it inside).
  ASSERT_TRUE(Xdotool("mousemove " + At(centre)));
  ManualTimer& timer = *timers[1];
  view->PlayAnimation(true);
  for (int step = 1; step <= 3; ++step) {
    timer.Tick();
    EXPECT_EQ(timer.interval, 100) << step;
    view->Update();
    EXPECT_EQ(ScreenPixel(ScreenImage(), centre), colours[step % 2]) << step;
    ASSERT_TRUE(Xdotool("mousemove " + At(wxPoint(centre.x + step, centre.y))));
    const std::string rgba = step % 2 ? "RGBA: (0, 0, 255" : "RGBA: (255, 0, 0";
    EXPECT_TRUE(RunUntil([&] { return host.status.find(rgba) != std::string::npos; })) << step << " " << host.status;
  }
}

TEST(PicturePrintoutPage, FitsThePictureToThePageAndCentresIt) {
  CPicture picture;
  ASSERT_TRUE(picture.Create(100, 50, 24));
  for (uint32_t y = 0; y < 50; ++y)
    for (uint32_t x = 0; x < 100; ++x) picture.SetPixelColor(x, y, RgbQuad::FromRgb(x < 50 ? 0xFF0000 : 0x0000FF));
  wxBitmap page(500, 500, 24);
  {
    wxMemoryDC dc(page);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    CPicturePrintout printout(std::make_shared<const CPicture>(picture), "page");
    printout.SetDC(&dc);
    printout.SetPageSizePixels(500, 500);
    printout.SetPaperRectPixels(wxRect(0, 0, 500, 500));
    EXPECT_TRUE(printout.HasPage(1));
    EXPECT_FALSE(printout.HasPage(2));
    EXPECT_TRUE(printout.OnPrintPage(1));
  }
  const wxImage image = page.ConvertToImage();
  auto at = [&](int x, int y) {
    return uint32_t(image.GetRed(x, y)) << 16 | uint32_t(image.GetGreen(x, y)) << 8 | image.GetBlue(x, y);
  };
  // Scaled by 5 to 500 x 250, rows 125 to 374.
  EXPECT_EQ(at(100, 120), 0xFFFFFFu);
  EXPECT_EQ(at(100, 130), 0xFF0000u);
  EXPECT_EQ(at(400, 250), 0x0000FFu);
  EXPECT_EQ(at(400, 370), 0x0000FFu);
  EXPECT_EQ(at(400, 380), 0xFFFFFFu);
}

}  // namespace

namespace {

TEST_F(PelioViewWindow, PrintPreviewShowsThePageInAFrameOfItsOwn) {
  EXPECT_FALSE(view->PrintPreview());  // no picture, nothing to preview
  host.MakeGradient(100, 50);
  Load();
  ASSERT_TRUE(view->PrintPreview());
  wxPreviewFrame* preview = ShownPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetParent(), frame);
  preview->Close();
  Settle(100);
}

// The preview draws the page the printer gets: a picture of the page's shape, red above and blue below, fills
// the page on the screen, both halves at their size.
TEST_F(PelioViewWindow, PrintPreviewDrawsThePictureOnItsPage) {
  ASSERT_TRUE(host.picture.Create(210, 297, 24));
  for (uint32_t y = 0; y < 297; ++y)
    for (uint32_t x = 0; x < 210; ++x) host.picture.SetPixelColor(x, y, RgbQuad::FromRgb(y < 148 ? 0xFF0000 : 0x0000FF));
  Load();
  ASSERT_TRUE(view->PrintPreview());
  wxPreviewFrame* preview = ShownPreview();
  ASSERT_NE(preview, nullptr);
  std::function<wxWindow*(wxWindow*)> findCanvas = [&](wxWindow* parent) -> wxWindow* {
    for (wxWindow* child : parent->GetChildren()) {
      if (dynamic_cast<wxPreviewCanvas*>(child)) return child;
      if (wxWindow* found = findCanvas(child)) return found;
    }
    return nullptr;
  };
  wxWindow* pageCanvas = findCanvas(preview);
  ASSERT_NE(pageCanvas, nullptr);
  preview->Raise();
  Settle(500);
  const wxRect canvas = pageCanvas->GetScreenRect();
  const wxImage screen = ScreenImage();
  int red = 0, blue = 0, white = 0;
  for (int y = canvas.y; y < canvas.GetBottom(); y += 2) {
    for (int x = canvas.x; x < canvas.GetRight(); x += 2) {
      const uint32_t pixel = ScreenPixel(screen, wxPoint(x, y));
      red += pixel == 0xFF0000u;
      blue += pixel == 0x0000FFu;
      white += pixel == 0xFFFFFFu;
    }
  }
  EXPECT_GT(red, 1000);
  EXPECT_GT(red + blue, 3 * white) << red << " red, " << blue << " blue, " << white << " white";
  // The preview may show the page cut at the bottom; the lower half is there all the same.
  EXPECT_GT(blue, red / 4) << red << " red, " << blue << " blue";
  preview->Close();
  Settle(100);
}

}  // namespace

namespace {

// A real right click opens menu 142 of the language library, whose chosen item goes to the document; the zoom
// tool zooms out instead.
TEST_F(PelioViewWindow, RightClickOpensTheContextMenuUnlessTheZoomToolTakesIt) {
  host.tool = kToolSelect;
  const std::string centre = ShowGradient();
  ASSERT_TRUE(Xdotool("mousemove " + centre + " click 3 sleep 0.5 key Down sleep 0.2 key Return"));
  EXPECT_EQ(host.commands, std::vector<int>{ID_EDIT_UNDO});
  host.commands.clear();
  host.tool = kToolZoom;
  ASSERT_TRUE(Xdotool("mousemove " + centre + " click 3 sleep 0.5 key Down sleep 0.2 key Return"));
  EXPECT_EQ(host.commands, std::vector<int>{ID_VIEW_ZOOMOUT});
}

}  // namespace

namespace {

TEST_F(PelioViewWindow, EscapeStopsARunningOperation) {
  auto escape = [this] {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(view);
    view->ProcessWindowEvent(key);
  };
  escape();
  EXPECT_EQ(host.stops, 0);  // nothing runs
  host.busy = true;
  escape();
  EXPECT_EQ(host.stops, 1);
}

}  // namespace

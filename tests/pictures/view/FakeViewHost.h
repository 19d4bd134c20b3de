/*
 * Answers a view's questions from public fields that a test sets beforehand and inspects
 * afterwards. Setters overwrite those fields, while requests for deposits, commands and stopping
 * are counted or listed without being carried out. A selection change goes further and can rework
 * the mask inside the picture itself. No method calls back into the view, so a test that changes a
 * field directly has to make the view take notice.
 */
#pragma once
// A picture document for view tests: it keeps what the view sets, builds the selection mask with the imaging
// library as the document does, and records the view's requests.
#include <string>
#include <vector>

#include "imaging/ImageOperation.h"
#include "imaging/Picture.h"
#include "imaging/PictureSelection.h"
#include "pictures/view/PictureViewHost.h"

class FakeViewHost : public PictureViewHost {
 public:
  CPicture picture;
  PictureViewSelection selection;
  float zoom = 1;
  PictureViewMode mode = kViewZoomExtent;
  PictureTool tool = kToolNone;
  bool zoomWindow = false;
  bool smooth = false;
  bool busy = false;
  bool playing = false;
  bool fullScreen = false;
  bool readable = true;
  uint32_t nextFrames = 0;
  bool showFrames = false;  // the next frame replaces the picture's pixels, as the document does
  std::string status;
  std::string zoomStatus;
  int previous = 0, next = 0, stops = 0;
  std::vector<int> commands;
  std::vector<SelectionMaskChange> maskChanges;

  // An empty picture is reported as null, so before a test creates one the view sees no picture at
  // all.
  const CPicture* GetPicture() const override { return picture.IsValid() ? &picture : nullptr; }
  bool CanReadPicture() const override { return readable; }
  const PictureViewSelection& GetSelection() const override { return selection; }
  void SetSelection(const PictureViewSelection& s, SelectionMaskChange mask, const PictureBox& box) override {
    selection = s;
    // A kept mask is not recorded, so the list holds only the changes that touched the mask, in
    // the order they came.
    if (mask != SelectionMaskChange::kKeep) maskChanges.push_back(mask);
    if (mask == SelectionMaskChange::kClear) picture.SelectionDelete();
    if (mask == SelectionMaskChange::kFromPoints) {
      // The old mask is dropped first; the polygon would otherwise be added to the previous
      // selection instead of replacing it.
      picture.SelectionDelete();
      picture.SelectionCreate();
      SelectionAddPolygon(picture, s.points);
    }
    if (mask == SelectionMaskChange::kFromBox) {
      picture.SelectionDelete();
      picture.SelectionCreate();
      SelectionAddRect(picture, box);
    }
  }
  float GetZoom() const override { return zoom; }
  void SetZoom(float z) override { zoom = z; }
  PictureViewMode GetViewMode() const override { return mode; }
  void SetViewMode(PictureViewMode m) override { mode = m; }
  PictureTool GetTool() const override { return tool; }
  bool IsZoomWindow() const override { return zoomWindow; }
  void SetZoomWindow(bool on) override { zoomWindow = on; }
  bool IsSmooth() const override { return smooth; }
  bool IsBusy() const override { return busy; }
  uint32_t GetFrameCount() const override { return picture.GetFrameCount(); }
  uint32_t GetCurrentFrame() const override { return picture.GetCurrentFrame(); }
  bool IsPlayingAnimation() const override { return playing; }
  void ShowNextFrame() override {
    // The request is counted even when showFrames is off, so timing can be tested without changing
    // any pixels.
    ++nextFrames;
    if (showFrames) ShowFrame(picture, NextFrameIndex(picture.GetCurrentFrame(), picture.GetFrameCount()));
  }
  void SetStatusText(int pane, const std::string& text) override {
    // Text for any other pane is dropped.
    if (pane == kStatusPanePointer) status = text;
    if (pane == kStatusPaneZoom) zoomStatus = text;
  }
  void UpdateStatusBar() override {}
  bool IsFrameFullScreenOrMaximised() const override { return fullScreen; }
  void RequestPreviousDeposit() override { ++previous; }
  void RequestNextDeposit() override { ++next; }
  void RequestCommand(int id) override { commands.push_back(id); }
  void RequestStopOperation() override { ++stops; }

  // A 24-bit picture whose pixel (x, y) has red x, green y, blue 7.
  void MakeGradient(uint32_t width, uint32_t height) {
    picture.Create(width, height, 24);
    // RgbQuad lists blue, green, red, alpha. The casts wrap beyond 255, so x = 300 gives red 44.
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) picture.SetPixelColor(x, y, RgbQuad{7, uint8_t(y), uint8_t(x), 255});
  }
};

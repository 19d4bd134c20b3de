// The picture window's commands routed to a real picture document: enable rules from its state, the dialogs
// with real keys before the worker, undo, and the UI-thread commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "imaging/DecreaseBpp.h"
#include "pictures/dialogswx/PictureDocCommands.h"
#include "platform/LanguageLibrary.h"
#include "platform/wx/ResourceText.h"
#include "tests/pictures/dialogswx/DialogInput.h"
#include "tests/pictures/document/DocTestHost.h"
#include "resources/resource.h"

namespace {

// Runs menu commands against a 400x300 gradient attached to a new document for each test. Image
// operations started by Run finish on the worker, and their completion arrives through the host's
// queue, so a test pumps it with WaitForOperation before it looks at the picture; undo and the
// view commands are checked straight after Run. The callbacks given to the command object record
// hints, message ids and message texts in place of showing them. The dialogs share one set of
// operation parameters, which SetUp saves and TearDown puts back.
class PictureDocCommandsTest : public DocFixture {
 protected:
  void SetUp() override {
    DocFixture::SetUp();
    doc_ = std::make_unique<CPelioDoc>(host);
    doc_->AttachPicture(std::make_unique<CPicture>(Gradient(400, 300)), u"\\p.png", u"p.png");
    doc_->SetProgressInterval(std::chrono::milliseconds(1));
    commands_ = std::make_unique<CPictureDocCommands>(
        *doc_, nullptr, [this](uint32_t hint) { hints_.push_back(hint); },
        [this](uint32_t id, const std::vector<MessageArg>& args, wxWindow*) {
          shown_.push_back(id);
          texts_.push_back(FormatResString(id, args));
        });
    saved_ = GetImageOperationParams();
  }
  void TearDown() override {
    GetImageOperationParams() = saved_;
    // The command object works on the document and the document on the host's archive, so they go
    // in that order, before the base class closes the archive.
    commands_.reset();
    doc_.reset();
    DocFixture::TearDown();
  }
  // Runs a dialog command with the given input, then lets the worker finish.
  bool RunWithInput(uint32_t id, const std::vector<InputStep>& steps) {
    // WithInput hands back an int, so Run's bool travels as 0 or 1. A cancelled or refused dialog
    // gives false, and the wait then returns at once because the document is not busy.
    const int ran = WithInput(steps, "", [&] { return int(commands_->Run(id)); });
    WaitForOperation(*doc_);
    return ran == 1;
  }
  const CPicture& Picture() { return *doc_->GetPicture(); }

  std::unique_ptr<CPelioDoc> doc_;
  std::unique_ptr<CPictureDocCommands> commands_;
  std::vector<uint32_t> hints_, shown_;
  std::vector<wxString> texts_;
  ImageOperationParams saved_;
};

}  // namespace

TEST_F(PictureDocCommandsTest, RotateUndoResampleAndDecreaseRunThroughTheirDialogsOnTheWorker) {
  EXPECT_TRUE(commands_->State(ID_CXIMAGE_MIRROR).enabled);
  EXPECT_FALSE(commands_->State(ID_CXIMAGE_CROP).enabled);
  // The gradient has 24 bits per pixel and so no palette; the command becomes available once the
  // picture is reduced to 8 bits below.
  EXPECT_FALSE(commands_->State(ID_VIEW_PALETTE).enabled);
  EXPECT_TRUE(commands_->State(ID_FILE_SAVE).enabled);  // PNG is written
  EXPECT_FALSE(commands_->State(ID_EDIT_UNDO).enabled);

  // Rotate by a typed 90 degrees, the size not kept: the canvas turns.
  GetImageOperationParams().rotateKeepSize = 0;
  // Ctrl+A selects the old angle so that the typed 90 replaces it instead of being added to it.
  ASSERT_TRUE(RunWithInput(ID_CXIMAGE_ROTATE, {{IDC_ROTATE_ANGLE, "key ctrl+a"}, {0, "type 90"}, {0, "key Return"}}));
  EXPECT_EQ(Picture().GetWidth(), 300u);
  EXPECT_EQ(Picture().GetHeight(), 400u);
  EXPECT_TRUE(commands_->State(ID_EDIT_UNDO).enabled);
  // No wait follows: undo has already restored the 400-wide picture when Run returns.
  ASSERT_TRUE(commands_->Run(ID_EDIT_UNDO));
  EXPECT_EQ(Picture().GetWidth(), 400u);

  // Cancel changes nothing and starts nothing.
  EXPECT_FALSE(RunWithInput(ID_CXIMAGE_RESAMPLE, {{IDC_RESAMPLE_FACTOR, "key ctrl+a"}, {0, "type 3"}, {0, "key Escape"}}));
  EXPECT_EQ(Picture().GetWidth(), 400u);

  ASSERT_TRUE(RunWithInput(ID_CXIMAGE_RESAMPLE, {{IDC_RESAMPLE_FACTOR, "key ctrl+a"}, {0, "type 0.5"}, {0, "key Return"}}));
  EXPECT_EQ(Picture().GetWidth(), 200u);
  EXPECT_EQ(Picture().GetHeight(), 150u);

  // The dialog is accepted just as it opens, so its choices have to come from these shared
  // parameters.
  GetImageOperationParams().decreaseBits = 8, GetImageOperationParams().decreasePalette = 1;
  ASSERT_TRUE(RunWithInput(ID_CXIMAGE_DECREASEBPP, {{0, "key Return"}}));
  EXPECT_EQ(Picture().GetBpp(), 8u);
  EXPECT_TRUE(commands_->State(ID_VIEW_PALETTE).enabled);
  // The two levels are the resample and the colour reduction; the rotation was undone and the
  // cancelled dialog added none.
  EXPECT_EQ(doc_->GetUndoLevel(), 2);

  // A resample the picture limits refuse says so and does not start.
  GetImageOperationParams().resampleByFactor = 1;
  // A factor of 10000 would make the 200x150 picture 2000000x1500000.
  EXPECT_FALSE(RunWithInput(ID_CXIMAGE_RESAMPLE, {{IDC_RESAMPLE_FACTOR, "key ctrl+a"}, {0, "type 10000"}, {0, "key Return"}}));
  EXPECT_EQ(shown_, std::vector<uint32_t>{IDS_NEW_SIZE_OUT_OF_RANGE});
  EXPECT_EQ(Picture().GetWidth(), 200u);
}

TEST_F(PictureDocCommandsTest, BusyDocumentRefusesCommandsAndUiThreadCommandsAct) {
  ASSERT_TRUE(commands_->Run(ID_CXIMAGE_MIRROR));
  // While the worker runs every picture command, copy and save wait.
  for (uint32_t id : {ID_CXIMAGE_MIRROR, ID_CXIMAGE_ROTATE, ID_CXIMAGE_DECREASEBPP, ID_COLORS_COUNTCOLORS, ID_FILE_SAVE})
    if (doc_->IsBusy()) { EXPECT_FALSE(commands_->State(id).enabled) << id; }
  EXPECT_FALSE(doc_->IsBusy() && commands_->Run(ID_CXIMAGE_FLIP));
  WaitForOperation(*doc_);

  // The count reports its own time, as the operations do.
  const float mirrorTime = doc_->GetElapsedSeconds();
  // Pane 2 is emptied so that the time found there later can only come from the count.
  host.status.erase(2);
  ASSERT_TRUE(commands_->Run(ID_COLORS_COUNTCOLORS));
  ASSERT_EQ(shown_, std::vector<uint32_t>{IDS_COLOR_COUNT});
  // The spaces around the number stop a count such as 12 from matching inside 3120.
  EXPECT_TRUE(texts_[0].Contains(wxString::Format(" %u ", CountColors(Picture())))) << texts_[0];
  EXPECT_NE(doc_->GetElapsedSeconds(), mirrorTime);
  char countTime[40];
  std::snprintf(countTime, sizeof countTime, "Time (s): %.3f", double(doc_->GetElapsedSeconds()));
  EXPECT_EQ(host.status[2], std::u16string(countTime, countTime + std::strlen(countTime)));

  ASSERT_TRUE(commands_->Run(ID_VIEW_ZOOMIN));
  EXPECT_FLOAT_EQ(doc_->GetZoom(), 1.25f);
  EXPECT_EQ(doc_->GetViewMode(), kViewNormal);
  // The zoom text takes the same pane that held the count's time a moment ago.
  EXPECT_EQ(host.status[2], u" 125 %");
  ASSERT_TRUE(commands_->Run(ID_VIEW_TOOLS_SELECT));
  EXPECT_EQ(doc_->GetTool(), kToolSelect);
  EXPECT_TRUE(commands_->State(ID_VIEW_TOOLS_SELECT).checked);
  ASSERT_TRUE(commands_->Run(ID_STRETCH_MODE));
  EXPECT_TRUE(commands_->State(ID_STRETCH_MODE).checked);
  // The whole list is compared, so an extra hint from any command run in this test fails it.
  EXPECT_EQ(hints_, (std::vector<uint32_t>{kHintViewChanged, kHintContentChanged}));
}

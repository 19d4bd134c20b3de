/*
 * Keeps one picture with its path, selection, undo steps and modified flag, and moves it between
 * the archive and the views. Opening reads a deposit, decodes it and attaches the result; saving
 * encodes first and then replaces the deposit under an engine lease. Image operations run in a
 * CImageOperationTask on a copy, and the finished picture is swapped in by a call posted to the UI
 * thread. Crop, undo and redo also replace m_pImage, so a pointer to the picture must not be kept
 * across them. Messages, status texts and engine access go through the host.
 */
#include "pictures/document/PelioDoc.h"

#include <algorithm>

#include "app/deposits/DepositRecords.h"
#include "app/helpers/EngineErrorText.h"
#include "app/shell/UpdateHint.h"
#include "engine/base/ArchiveTime.h"
#include "engine/base/DepositPath.h"
#include "engine/base/LastError.h"
#include "engine/base/WideString.h"
#include "engine/details/PictureTypes.h"
#include "engine/details/Thumbnail.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "imaging/GifCodec.h"
#include "imaging/ImageTypeTable.h"
#include "imaging/MetadataSegments.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureCopy.h"
#include "imaging/PictureFormat.h"
#include "imaging/PictureGeometry.h"
#include "imaging/PictureOptions.h"
#include "pictures/document/ImageOperationTask.h"
#include "pictures/document/PictureStatusTexts.h"
#include "pictures/document/SaveNameRules.h"
#include "resources/resource.h"

namespace {

using Clock = std::chrono::steady_clock;

// The clock is steady, so a change of the system time cannot distort the measured seconds.
float SecondsSince(Clock::time_point start) {
  return std::chrono::duration<float>(Clock::now() - start).count();
}

// Shared by all documents of the process, not kept per document.
PictureViewMode g_pictureViewMode = kViewZoomExtent;

// The wait cursor while it lives: encoding a large picture holds the UI thread for seconds.
class BusyScope {
 public:
  explicit BusyScope(IPictureDocHost& host) : m_host(host) { m_host.ShowBusy(true); }
  ~BusyScope() { m_host.ShowBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  IPictureDocHost& m_host;
};

}  // namespace

PictureViewMode GetPictureViewMode() { return g_pictureViewMode; }
void SetPictureViewMode(PictureViewMode mode) { g_pictureViewMode = mode; }

CPelioDoc::CPelioDoc(IPictureDocHost& host) : m_host(host) {}

CPelioDoc::~CPelioDoc() {
  // The task's destructor raises the escape flag and joins both threads; tasks they posted find no document.
  m_alive.reset();
  m_task.reset();
}

void CPelioDoc::NotifyViews(int hint) {
  if (m_notifyViews) m_notifyViews(hint);
}

// The current picture is replaced only after reading and decoding have succeeded, so a failed open
// leaves the document as it was. The lease ends with its block, before the decoding, so the engine
// is not held during that work.
bool CPelioDoc::OnOpenDocument(std::u16string_view path) {
  const Clock::time_point start = Clock::now();
  const std::u16string name(path);
  std::vector<uint8_t> bytes;
  {
    const std::unique_ptr<EngineLease> lease = m_host.LeaseEngine();
    if (!lease) {
      m_host.ShowMessage(IDS_ARCHIVE_BUSY, DocMessageIcon::kExclamation);
      return false;
    }
    ArchiveFileSystem& fs = m_host.Archive();
    // The extension is tested before the read, so an unknown type costs no archive access. A read
    // that returns 0 counts as unreadable.
    if (!fs.IsOpen() || ImageTypeFromExtension(path) == 0 || fs.ReadDeposit(path, bytes) == 0) {
      m_host.ShowMessage(IDS_PICTURE_DEPOSIT_UNREADABLE, DocMessageIcon::kExclamation, {name});
      return false;
    }
  }
  const PictureOptions options = m_host.CurrentPictureOptions();
  DecodeOptions decode;
  // Clamped before the cast: -1 becomes 0 here, where a plain cast would turn it into 4294967295.
  decode.rawInterpolation = uint32_t(std::max(options.rawOptions, 0));
  auto picture = std::make_unique<CPicture>();
  if (!DecodePicture(ImageTypeFromExtension(path), bytes.data(), bytes.size(), *picture, decode) ||
      !picture->IsValid()) {
    m_host.ShowMessage(IDS_PICTURE_OPEN_FAILED, DocMessageIcon::kExclamation, {name, Utf8ToUtf16(GetPictureError())});
    return false;
  }
  // A cut file decodes as far as it goes; the user must know before saving it over the whole original.
  const std::string warning = GetPictureError();
  ::ApplyPictureOptions(*picture, options);
  AttachPicture(std::move(picture), path, FileNamePart(path));
  if (!warning.empty())
    m_host.ShowMessage(IDS_PICTURE_INCOMPLETE, DocMessageIcon::kExclamation, {name, Utf8ToUtf16(warning)});
  m_fElapsedSeconds = SecondsSince(start);
  UpdateStatusBar();
  return true;
}

void CPelioDoc::AttachPicture(std::unique_ptr<CPicture> picture, std::u16string_view path, std::u16string_view title) {
  // The task must go first: its worker may still be copying pixels out of the picture that the
  // next line destroys, and the reset joins it.
  m_task.reset();
  m_pImage = std::move(picture);
  // Noted now because m_pImage is replaced by later edits, while the facts about the opened file
  // must last until a save.
  m_unheld = m_pImage ? m_pImage->GetUnheldFileData() : UnheldFileData{};
  m_undo.Clear();
  m_selection = {};
  m_path = path;
  m_title = title;
  m_bModified = false;
}

// Writes the picture to `path` in the format its path names. On false, two flags tell DoSave what
// to do: m_bSaveCreated that a new deposit was made and must be removed, m_bSaveReported that the
// user has already seen the reason. The notices about lost data only inform; the save goes on
// after them.
bool CPelioDoc::OnSaveDocument(std::u16string_view path) {
  m_bSaveCreated = false;
  m_bSaveReported = false;
  if (!m_pImage || IsBusy()) return false;
  const std::u16string name(path);
  const int format = GetPictureFormatFromPath(path);
  if (format == kFormatUnknown || !CanEncodeFormat(format)) return false;
  // What the screen shows is the current frame of the file.
  StoreCurrentFrame(*m_pImage);
  // A changed picture no longer looks like the small copy inside its Exif.
  if (m_bModified) DropExifThumbnail(m_pImage->RawSegments());
  if (format == kFormatGif && GifNeedsTrueColor(*m_pImage))
    m_host.ShowMessage(IDS_TRUE_COLOR_GIF, DocMessageIcon::kInformation);
  const std::vector<SegmentKind> lost = SegmentsLostIn(*m_pImage, format);
  const UnheldFileData& unheld = m_unheld;
  if (!lost.empty() || unheld.trailerBytes != 0) {
    std::string names;
    // Joins the names with a comma and a space, and only from the second name on; the trailer is
    // added to the same list.
    for (SegmentKind kind : lost) names += (names.empty() ? "" : ", ") + std::string(SegmentKindName(kind));
    if (unheld.trailerBytes != 0) names += (names.empty() ? "" : ", ") + std::string(kJpegTrailerName);
    m_host.ShowMessage(IDS_PICTURE_METADATA_LOST, DocMessageIcon::kInformation, {FileNamePart(path), Utf8ToUtf16(names)});
  }
  if (unheld.sampleBits > 8)
    m_host.ShowMessage(IDS_PICTURE_SAMPLES_CUT, DocMessageIcon::kInformation,
                       {FileNamePart(path), Utf8ToUtf16(std::to_string(unheld.sampleBits))});
  const Clock::time_point start = Clock::now();
  // Until the deposit is written; a message ends it first.
  std::optional<BusyScope> busy(std::in_place, m_host);
  FilledDeposit deposit;
  if (!EncodePicture(*m_pImage, format, deposit.data)) {
    busy.reset();
    m_host.ShowMessage(IDS_PICTURE_ENCODE_FAILED, DocMessageIcon::kExclamation,
                       {FileNamePart(path), Utf8ToUtf16(GetPictureError())});
    m_bSaveReported = true;
    return false;
  }
  // Taken only after the encoding, so the engine is not held while a large picture is being
  // encoded.
  const std::unique_ptr<EngineLease> lease = m_host.LeaseEngine();
  if (!lease) {
    busy.reset();
    m_host.ShowMessage(IDS_ARCHIVE_BUSY, DocMessageIcon::kExclamation);
    m_bSaveReported = true;
    return false;
  }
  ArchiveFileSystem& fs = m_host.Archive();
  if (!fs.IsOpen()) return false;
  const bool existed = fs.Exists(path, CDepositPath::kModeAbsolute);
  // Set aside while the record is filled and put back below, so the encoded bytes win over
  // whatever DescribeNewDeposit leaves in data.
  std::vector<uint8_t> bytes = std::move(deposit.data);
  if (existed) {
    // A replaced deposit keeps its attributes, creation time, type name and icon.
    const std::unique_ptr<ItemDetailRecord> record = fs.GetItemDetail(path);
    deposit.info.attributes = fs.GetAttributes(path);
    deposit.info.name = FileNamePart(path);
    if (record) {
      deposit.info.creation = record->CreationTime();
      deposit.info.typeName = record->TypeName();
      deposit.icon = record->icon;
    } else {
      // Without a detail record there is no old creation time to keep, so the deposit counts as
      // created now.
      deposit.info.creation = ArchiveTimeNow();
    }
  } else {
    m_host.DescribeNewDeposit(path, deposit);
    deposit.info.attributes = uint8_t(kArchiveBitAttribute);
  }
  deposit.data = std::move(bytes);
  deposit.info.size = deposit.data.size();
  deposit.info.lastWrite = deposit.info.lastAccess = ArchiveTimeNow();
  deposit.thumbnail.clear();
  // Made from the encoded bytes, so the thumbnail shows what the deposit holds, including any loss
  // from the format.
  MakeThumbnail(deposit.data.data(), deposit.data.size(), format, uint32_t(fs.thumbnailFormat), deposit.thumbnail);
  deposit.Bind();
  // The new bytes go into a chain of their own that replaces the old one only once it is written whole.
  if (!fs.ReplaceDeposit(path, deposit.info)) return false;
  // Set as soon as the deposit exists, before its details are written: if SetItemDetail or Flush
  // then fails, RemoveCreatedDeposit still knows that there is something to take away.
  m_bSaveCreated = !existed;
  const bool stored = fs.SetItemDetail(path, deposit.info) && fs.Flush();
  // Reported even when the details failed, because the deposit's bytes have been replaced by now.
  m_host.DepositChanged(path);
  if (!stored) return false;
  m_fElapsedSeconds = SecondsSince(start);
  UpdateStatusBar();
  m_bModified = false;
  return true;
}

// Undoes a failed save that made a new deposit, and does nothing otherwise. The flag is cleared
// first, so a second call has no effect. It takes a lease of its own, since the one in
// OnSaveDocument ended with that call.
void CPelioDoc::RemoveCreatedDeposit(std::u16string_view path) {
  if (!m_bSaveCreated) return;
  m_bSaveCreated = false;
  const std::unique_ptr<EngineLease> lease = m_host.LeaseEngine();
  if (!lease) return;
  ArchiveFileSystem& fs = m_host.Archive();
  if (fs.DeleteDeposit(path)) fs.DeleteItemDetail(path);
  m_host.DepositChanged(path);
}

// An absent or empty `path` leaves the name to SaveNeedsName and the user. With `replace` the
// document moves to the name written; without it a copy is saved, and path, title and modified
// flag stay as they were. A refusal or a cancelled question returns false before anything is
// written.
bool CPelioDoc::DoSave(std::optional<std::u16string_view> path, bool replace) {
  if (!m_pImage || !CheckNotBusy()) return false;
  std::u16string name = path ? std::u16string(*path) : std::u16string();
  if (!name.empty() && IsRefusedSaveName(name)) {
    m_host.ShowMessage(IDS_INVALID_FILE_NAME, DocMessageIcon::kExclamation, {name});
    return false;
  }
  // Only a probe: the lease is a temporary that ends with this condition. It spares the user from
  // choosing a name while the engine is busy; OnSaveDocument takes the lease for the writing.
  if (!m_host.LeaseEngine()) {
    m_host.ShowMessage(IDS_ARCHIVE_BUSY, DocMessageIcon::kExclamation);
    return false;
  }
  const bool wasModified = m_bModified;
  if (SaveNeedsName(name, m_pImage->GetType())) {
    name = ProposeSaveName(m_path, m_title, m_pImage->GetType());
    if (!m_host.AskSaveName(name, replace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY)) return false;
    // Checked again because the first test saw only the name passed in, not the one the user has
    // just given.
    if (IsRefusedSaveName(name)) {
      m_host.ShowMessage(IDS_INVALID_FILE_NAME, DocMessageIcon::kExclamation, {name});
      return false;
    }
  }
  if (!OnSaveDocument(name)) {
    // Worded before the clean-up, whose engine calls replace the last error.
    const std::u16string why = WriteFailureText(m_host.Archive(), GetLastErrorId());
    // Only what this save made goes; a deposit that was there before keeps its old bytes.
    RemoveCreatedDeposit(name);
    // Skipped when OnSaveDocument has already shown the reason, so the user does not get two
    // messages for one failure.
    if (!m_bSaveReported) {
      if (why.empty())
        m_host.ShowMessage(IDS_PICTURE_SAVE_FAILED, DocMessageIcon::kExclamation, {name});
      else
        m_host.ShowMessage(IDS_PICTURE_SAVE_FAILED_WHY, DocMessageIcon::kExclamation, {name, why});
    }
    return false;
  }
  if (replace) {
    m_path = name;
    m_title = FileNamePart(name);
    // The document is now the file just written, which lost what it could not hold: a next save loses nothing.
    m_unheld = {};
  } else {
    // OnSaveDocument cleared the flag, but a copy does not save the document's own deposit.
    m_bModified = wasModified;
  }
  return true;
}

bool CPelioDoc::DoFileSave() {
  if (!m_pImage || !CheckNotBusy()) return false;
  bool readOnly = false;
  if (!m_path.empty()) {
    const std::unique_ptr<EngineLease> lease = m_host.LeaseEngine();
    if (!lease) {
      m_host.ShowMessage(IDS_ARCHIVE_BUSY, DocMessageIcon::kExclamation);
      return false;
    }
    // The lease covers just this lookup and is released before DoSave asks for its own.
    readOnly = (m_host.Archive().GetAttributes(m_path) & kReadOnlyAttribute) != 0;
  }
  // Leaving out the path gives DoSave an empty name, so a read-only deposit is not passed on as
  // the target.
  if (readOnly) return DoSave(std::nullopt, true);
  return DoSave(std::u16string_view(m_path), true);
}

// Copies the picture for the undo list, so it must be called before the picture is changed in
// place. OnCrop and FinishImageOperation do not need it: they build a new picture and push the old
// one itself.
void CPelioDoc::SubmitUndo() {
  m_undo.Push(m_pImage && m_pImage->IsValid() ? std::make_unique<CPicture>(*m_pImage) : nullptr);
  m_bModified = m_undo.Level() > 0;
}

void CPelioDoc::OnEditUndo() {
  if (!CanUndo() || !m_undo.Undo(m_pImage)) return;
  m_bModified = m_undo.Level() > 0;
  NotifyViews(kHintContentChanged);
  UpdateStatusBar();
}

void CPelioDoc::OnEditRedo() {
  if (!CanRedo() || !m_undo.Redo(m_pImage)) return;
  m_bModified = m_undo.Level() > 0;
  NotifyViews(kHintContentChanged);
  UpdateStatusBar();
}

// A rectangle selection of exactly five points is tried first, since it may be rotated and is
// cropped along its own angle. Any other shape is cropped to the upright box around the selection
// mask. False means that there was nothing to crop or the crop failed.
bool CPelioDoc::CropToSelection(CPicture& image) const {
  RectangleCrop crop;
  if (m_selection.rectangle && m_selection.points.size() == 5 && RectangleCropFromPoints(m_selection.points, crop))
    return CropRotatedRectangle(image, crop.x, crop.y, crop.width, crop.height, crop.radians);
  const PictureBox box = image.GetSelectionBox();
  if (!image.HasSelection() || box.IsEmpty()) return false;
  return CropPicture(image, box.left, box.top, box.right, box.bottom);
}

bool CPelioDoc::OnCrop() {
  if (!m_pImage || !CheckNotBusy()) return false;
  // Works on a copy, so a failed crop leaves the document's picture and undo steps untouched.
  CPicture cropped = *m_pImage;
  CPictureKeep keep(cropped);
  const bool done = CropToSelection(cropped);
  keep.Restore(cropped, false);
  if (!done) return false;
  // The mask belongs to the uncropped picture, so the cropped one starts without a selection.
  cropped.SelectionDelete();
  m_undo.Push(std::move(m_pImage));
  m_pImage = std::make_unique<CPicture>(std::move(cropped));
  m_bModified = true;
  m_selection = {};
  NotifyViews(kHintPictureLoaded);
  UpdateStatusBar();
  return true;
}

// Use this where the user should hear why a command is refused; StartImageOperation tests IsBusy
// itself and returns false without a message.
bool CPelioDoc::CheckNotBusy() {
  if (!IsBusy()) return true;
  m_host.ShowMessage(IDS_PICTURE_BUSY, DocMessageIcon::kExclamation);
  return false;
}

bool CPelioDoc::StartImageOperation(uint32_t operation) {
  if (!m_pImage || !m_pImage->IsValid() || IsBusy()) return false;
  m_nOperation = operation;
  // Both callbacks run on the progress thread and only post to the UI. Each posted call tests
  // `alive` there, so one that arrives after the document has gone does nothing.
  std::weak_ptr<int> alive = m_alive;
  IPictureDocHost& host = m_host;
  auto progress = [&host, alive](int percent) {
    host.PostToUi([&host, alive, percent] {
      if (alive.lock()) host.ShowProgress(percent);
    });
  };
  // The finish must be posted, not called directly: FinishImageOperation joins the progress
  // thread, and a thread cannot join itself.
  auto done = [this, &host, alive] {
    host.PostToUi([this, alive] {
      if (alive.lock()) FinishImageOperation();
    });
  };
  // The worker copies the pixels, which nothing changes while busy; the selection, which the tools may
  // change meanwhile, is taken here.
  m_task = std::make_unique<CImageOperationTask>(*m_pImage, operation,
                                                 GetImageOperationParams(), m_selection.points, m_progressInterval,
                                                 std::move(progress), std::move(done));
  m_startTime = Clock::now();
  return true;
}

// Only raises the flag. The task stays until its posted finish arrives, which then records the
// stopped result.
void CPelioDoc::RequestEscape() {
  if (m_task) m_task->Stop();
}

// Takes over the result on the UI thread. It returns at once when AttachPicture has dropped the
// task in the meantime. After a failed or stopped operation the old picture stays and no undo step
// is made, but m_lastResult, the views and the status bar are still updated.
void CPelioDoc::FinishImageOperation() {
  if (!m_task) return;
  // The outcome may be read only after the join. The wait is short, as posting this call was the
  // progress thread's last step.
  m_task->Join();
  CImageOperationTask::Outcome outcome = m_task->TakeOutcome();
  m_task.reset();
  m_fElapsedSeconds = SecondsSince(m_startTime);
  m_lastResult = outcome.result;
  if (outcome.picture) {
    // The picture must not carry an escape flag or a progress count from the operation into the
    // document.
    outcome.picture->SetEscape(false);
    outcome.picture->SetProgress(0);
    // The picture before the operation becomes the undo step; no copy is needed.
    m_undo.Push(std::move(m_pImage));
    m_pImage = std::move(outcome.picture);
    m_selection.points = std::move(outcome.selection);
    m_bModified = true;
  }
  NotifyViews(kHintPictureLoaded);
  UpdateStatusBar();
}

void CPelioDoc::ApplyPictureOptions() {
  // Left out while busy, because the worker may be reading this picture.
  if (m_pImage && !IsBusy()) ::ApplyPictureOptions(*m_pImage, m_host.CurrentPictureOptions());
}

void CPelioDoc::UpdateStatusBar() {
  if (!m_pImage) {
    // A document without a picture describes nothing: no text of a picture shown before stays.
    for (int pane : {0, 2, 3, 4}) m_host.SetStatusText(pane, std::u16string());
    return;
  }
  const PictureStatusTexts texts = MakePictureStatusTexts(*m_pImage, m_fElapsedSeconds);
  m_host.SetStatusText(4, texts.size);
  m_host.SetStatusText(3, texts.type);
  m_host.SetStatusText(2, texts.time);
  m_host.ResetProgress();
}

void CPelioDoc::SetStatusText(int pane, const std::string& text) { m_host.SetStatusText(pane, Utf8ToUtf16(text)); }

// Stores the outline, cut to kMaxPoints, and brings the picture's mask in line with it. kKeep
// changes only the outline; the other modes drop the old mask first, so a new shape replaces the
// selection and does not add to it.
void CPelioDoc::SetSelection(const PictureViewSelection& selection, SelectionMaskChange mask, const PictureBox& box) {
  m_selection = selection;
  if (m_selection.points.size() > PictureViewSelection::kMaxPoints)
    m_selection.points.resize(PictureViewSelection::kMaxPoints);
  if (!m_pImage || mask == SelectionMaskChange::kKeep) return;
  m_pImage->SelectionDelete();
  bool any = false;
  if (mask == SelectionMaskChange::kFromPoints && m_pImage->SelectionCreate())
    any = SelectionAddPolygon(*m_pImage, m_selection.points);
  else if (mask == SelectionMaskChange::kFromBox && m_pImage->SelectionCreate())
    any = SelectionAddRect(*m_pImage, box);
  // A mask that selects nothing is removed, so HasSelection does not report an empty selection.
  if (!any) m_pImage->SelectionDelete();
}

// Runs the step on the calling thread and shows its duration in the status bar.
void CPelioDoc::RunTimed(const std::function<void()>& step) {
  const Clock::time_point start = Clock::now();
  step();
  m_fElapsedSeconds = SecondsSince(start);
  UpdateStatusBar();
}

void CPelioDoc::ShowNextFrame() {
  // A single frame has no next one, and while busy the worker may still be copying the pixels that
  // ShowFrame would change.
  if (!m_pImage || IsBusy() || m_pImage->GetFrameCount() < 2) return;
  ShowFrame(*m_pImage, NextFrameIndex(m_pImage->GetCurrentFrame(), m_pImage->GetFrameCount()));
  NotifyViews(kHintContentChanged);
}

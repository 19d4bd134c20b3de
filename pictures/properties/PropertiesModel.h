#pragma once
// What the properties pane shows of one deposit, without a window: the rows of the five tabs, read at the
// click, and the deposit's XMP object, edited in place and written back into its sidecar when another
// deposit is shown, when the archive closes and when the model goes. The sidecar is read at the click and
// parsed by the model's parser; its rows come when the parse is done.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <exempi/xmp.h>

#include "pictures/properties/ExifValueNames.h"
#include "pictures/properties/PropertyRows.h"
#include "pictures/properties/SidecarParser.h"

class ArchiveFileSystem;

// The program around the model. Everything is called on the user-interface thread.
class IPropertiesHost {
 public:
  virtual ~IPropertiesHost() = default;
  // The open archive, or null.
  virtual ArchiveFileSystem* Archive() = 0;
  // False while the archive must not be written from here (a worker holds it, or it is read only).
  virtual bool CanWriteArchive() = 0;
  // A message the user must see (a failed write, the shared-sidecar warning).
  virtual void ShowMessage(const std::u16string& text) = 0;
  // Gives a sidecar the pane wrote the type, icon and thumbnail an added deposit gets, so the archive's next
  // open does not count it among the deposits that lost theirs.
  virtual bool RecordWrittenDeposit(std::u16string_view path) {
    (void)path;
    return true;
  }
  // An XMP edit was stored in the model: the program writes it back with its next flush.
  virtual void XmpEdited() {}
  // Runs `step` on the UI thread later, once the archive may be read (no worker holds it), with `unchanged`
  // false when a worker ran since this call. False when the host has no such thing: a large sidecar is then
  // read in one go.
  virtual bool ReadLater(std::function<void(bool unchanged)> step) {
    (void)step;
    return false;
  }
};

class CPropertiesModel {
 public:
  // The caller has called xmp_init(). Without a parser, sidecars are parsed at the click.
  explicit CPropertiesModel(IPropertiesHost& host, std::unique_ptr<ISidecarParser> parser = nullptr);
  ~CPropertiesModel();
  CPropertiesModel(const CPropertiesModel&) = delete;
  CPropertiesModel& operator=(const CPropertiesModel&) = delete;

  // Shows the deposit at this archive path. False, with the rows as they were, when it has no item details
  // (a folder, a path that names nothing, no archive) or when a pending XMP edit could not be written (the
  // edit stays, and the message says so). The XMP rows may come later: see XmpLoading and OnXmpShown.
  bool SelectDeposit(std::u16string_view path);
  // The shown deposit's sidecar is being parsed: its XMP tab has no rows yet, and nothing can be edited.
  bool XmpLoading() const { return xmpLoading_; }
  // Called when the XMP rows of the shown deposit came after SelectDeposit returned (UI thread).
  void OnXmpShown(std::function<void()> handler) { xmpShown_ = std::move(handler); }
  const PropertyRows& Rows(PropertyTab tab) const { return rows_[static_cast<int>(tab)]; }
  const std::u16string& Deposit() const { return deposit_; }
  // The shown deposit was renamed: a pending XMP edit is written under its new path.
  void DepositRenamed(std::u16string_view path) { deposit_ = std::u16string(path); }
  // The bytes of the deposit read to show its picture facts.
  uint64_t PictureBytesRead() const { return pictureBytesRead_; }

  // Stores an edit of the XMP row `row` (an index into Rows(kXmp)). False when the row is not editable, the
  // sidecar is still being parsed or the toolkit refused the text; the object and the row are then unchanged.
  bool EditXmp(size_t row, std::u16string_view text);
  bool XmpModified() const { return xmpModified_; }
  // Writes a modified object into the sidecar; true when there was nothing to write. On failure the edit and
  // the modified flag stay and the message names the sidecar and the reason.
  bool WriteBack();
  // Before the archive closes: writes back, then forgets the deposit and its rows so nothing reaches another
  // archive and nothing of a closed archive stays on show.
  void ArchiveClosing();

 private:
  void NewXmp();
  void ShowXmp(SidecarParse parse);
  void ReadStep(uint64_t ticket, bool unchanged);
  void ParseRead(std::string packet);
  void XmpShownLater();

  IPropertiesHost& host_;
  ExifValueNames names_;
  PropertyRows rows_[kPropertyTabCount];
  XmpPtr xmp_ = nullptr;
  XmpStandIns xmpStandIns_;  // the namespaces the parse of xmp_ replaced
  std::u16string deposit_;
  bool xmpModified_ = false;
  bool sharingWarned_ = false;
  uint64_t pictureBytesRead_ = 0;
  std::unique_ptr<ISidecarParser> parser_;
  // Counts the sidecar reads: a parse that ends after another deposit was shown is not shown.
  uint64_t xmpTicket_ = 0;
  bool xmpLoading_ = false;
  bool selecting_ = false;
  // A large sidecar is read a piece per UI event, so no click holds the UI thread for the whole of it.
  struct SidecarRead {
    std::u16string sidecar;
    uint64_t size = 0;
    uint64_t lastWrite = 0;
    std::string bytes;
    uint64_t at = 0;
  };
  std::unique_ptr<SidecarRead> reading_;
  std::function<void()> xmpShown_;
  // Gone with the model, so a parse that ends later finds no model to fill.
  std::shared_ptr<CPropertiesModel*> self_ = std::make_shared<CPropertiesModel*>(this);
};

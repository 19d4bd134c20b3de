#include "pictures/properties/PropertiesModel.h"

#include <algorithm>
#include <cstring>

#include "app/helpers/SidecarName.h"
#include "app/sidecar/XmpSidecar.h"
#include "engine/base/LastError.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "imaging/ImageTypeTable.h"
#include "imaging/PictureFormat.h"
#include "pictures/metadata/PictureMetadata.h"
#include "pictures/properties/PictureHeader.h"
#include "pictures/properties/XmpProperties.h"
#include "platform/LanguageLibrary.h"
#include "platform/MessageFormat.h"
#include "resources/resource.h"

namespace {
// A piece of a large sidecar read at one UI event: well under the time a click may hold the UI thread, also
// when the archive's clusters are not cached yet.
constexpr uint64_t kSidecarReadStep = 256 * 1024;

std::u16string Message(uint32_t id, std::vector<MessageArg> args) {
  return FormatMessageText(LoadResourceText(id), args);
}

// The engine's reason for the last failure, as its message says it.
std::u16string EngineReason() {
  const uint32_t id = GetLastErrorId();
  const std::u16string pattern = id ? LoadResourceText(id) : std::u16string();
  if (pattern.empty()) return LoadResourceText(IDS_XMP_REASON_UNKNOWN);
  const int reason = GetLastSystemError();
  return FormatMessageText(pattern, {MessageArg(Utf8ToUtf16(reason ? std::strerror(reason) : ""))});
}

std::u16string RefusalReason(XmpPacketRefusal refusal) {
  const XmpPacketBounds bounds;
  switch (refusal) {
    case XmpPacketRefusal::kTooLarge: return Message(IDS_XMP_REFUSED_SIZE, {Utf8ToUtf16(std::to_string(bounds.maxBytes >> 20))});
    case XmpPacketRefusal::kTooDeep: return Message(IDS_XMP_REFUSED_DEPTH, {Utf8ToUtf16(std::to_string(bounds.maxDepth))});
    case XmpPacketRefusal::kTooManyProperties:
      return Message(IDS_XMP_REFUSED_PROPERTIES, {Utf8ToUtf16(std::to_string(bounds.maxPropertiesPerParent))});
    case XmpPacketRefusal::kTooManyItems:
      return Message(IDS_XMP_REFUSED_ITEMS, {Utf8ToUtf16(std::to_string(bounds.maxItems))});
    case XmpPacketRefusal::kNotUtf8: return LoadResourceText(IDS_XMP_REFUSED_ENCODING);
    case XmpPacketRefusal::kDocumentType: return LoadResourceText(IDS_XMP_REFUSED_DOCTYPE);
    case XmpPacketRefusal::kTooManyNamespaces:
      return Message(IDS_XMP_REFUSED_NAMESPACES, {Utf8ToUtf16(std::to_string(bounds.maxNamespaces))});
    case XmpPacketRefusal::kTooManyTextPieces:
      return Message(IDS_XMP_REFUSED_TEXT_PIECES, {Utf8ToUtf16(std::to_string(bounds.maxTextPieces))});
    case XmpPacketRefusal::kNone: break;
  }
  return {};
}
}  // namespace

CPropertiesModel::CPropertiesModel(IPropertiesHost& host, std::unique_ptr<ISidecarParser> parser)
    : host_(host), parser_(parser ? std::move(parser) : MakeInlineSidecarParser()) {
  NewXmp();
}

CPropertiesModel::~CPropertiesModel() {
  WriteBack();
  self_.reset();
  parser_.reset();
  xmp_free(xmp_);
}

void CPropertiesModel::NewXmp() {
  if (xmp_) xmp_free(xmp_);
  xmp_ = xmp_new_empty();
  xmpStandIns_.clear();
  xmpModified_ = false;
  sharingWarned_ = false;
}

bool CPropertiesModel::SelectDeposit(std::u16string_view path) {
  ArchiveFileSystem* fs = host_.Archive();
  if (!fs) return false;
  const std::unique_ptr<ItemDetailRecord> details = fs->GetItemDetail(path);
  // An imported folder has item details too; it is no deposit to show.
  if (!details || fs->FolderExists(path)) return false;
  // Pending edits go first, also when the same deposit is shown again: its sidecar is read anew below.
  if (!WriteBack()) return false;
  deposit_ = std::u16string(path);
  for (PropertyRows& rows : rows_) rows.clear();

  pictureBytesRead_ = 0;
  const ByteReader read = [&](uint8_t* buffer, uint64_t count, uint64_t offset) {
    const uint64_t got = fs->ReadDepositAt(deposit_, buffer, count, offset);
    pictureBytesRead_ += got;
    return got;
  };
  PictureHeader header;
  bool havePicture = false;
  if (GetImageTypeFromPath(path) != 0) {
    const int format = GetPictureFormatFromPath(path);
    if (format == kFormatJpeg) {
      ExifRecord record;
      JpegSegments segments;
      if (ReadJpegMetadata(read, record, &segments)) {
        havePicture = ReadPictureHeader(format, read, details->Size(), header, &segments);
        if (havePicture) {
          AddExifRows(rows_[static_cast<int>(PropertyTab::kExif)], record.exif, names_);
          AddGpsRows(rows_[static_cast<int>(PropertyTab::kGps)], record.gps);
          AddIptcRows(rows_[static_cast<int>(PropertyTab::kIptc)], record.iptc);
        }
      }
    } else {
      havePicture = ReadPictureHeader(format, read, details->Size(), header);
    }
  }
  AddFileRows(rows_[static_cast<int>(PropertyTab::kFile)], deposit_, *details, havePicture ? &header : nullptr);

  // The sidecar is read now, a large one a piece per UI event, and parsed by the parser, which may take
  // longer; the rows come back through ShowXmp.
  NewXmp();
  ++xmpTicket_;
  xmpLoading_ = true;
  reading_.reset();
  selecting_ = true;
  SidecarParse parse;
  uint64_t size = 0;
  if (!XmpSidecarSize(*fs, deposit_, size) || size == 0) {
    parse.xmp = xmp_new_empty();
    ShowXmp(parse);
  } else if (size > XmpPacketBounds().maxBytes) {
    // Refused before it is read.
    parse.refusal = XmpPacketRefusal::kTooLarge;
    ShowXmp(parse);
  } else if (size > kSidecarReadStep) {
    reading_ = std::make_unique<SidecarRead>();
    reading_->sidecar = MakeSidecarName(deposit_);
    reading_->size = size;
    const std::unique_ptr<ItemDetailRecord> record = fs->GetItemDetail(reading_->sidecar);
    reading_->lastWrite = record ? record->LastWriteTime() : 0;
    reading_->bytes.resize(size);
    ReadStep(xmpTicket_, true);
  } else {
    std::string packet;
    if (ReadXmpSidecarPacket(*fs, deposit_, packet, &parse.refusal)) {
      ParseRead(std::move(packet));
    } else {
      ShowXmp(parse);
    }
  }
  selecting_ = false;
  return true;
}

void CPropertiesModel::ReadStep(uint64_t ticket, bool unchanged) {
  for (;;) {
    if (ticket != xmpTicket_ || !reading_) return;
    SidecarRead& read = *reading_;
    ArchiveFileSystem* fs = host_.Archive();
    uint64_t size = 0;
    const bool there = fs && XmpSidecarSize(*fs, read.sidecar, size);
    const std::unique_ptr<ItemDetailRecord> record = there ? fs->GetItemDetail(read.sidecar) : nullptr;
    const uint64_t lastWrite = record ? record->LastWriteTime() : 0;
    SidecarParse parse;
    if (there && (!unchanged || size != read.size || lastWrite != read.lastWrite)) {
      // Written between two pieces: read again from the start.
      if (size > XmpPacketBounds().maxBytes) parse.refusal = XmpPacketRefusal::kTooLarge;
      read.size = size;
      read.lastWrite = lastWrite;
      read.at = 0;
      read.bytes.assign(size, '\0');
    }
    const uint64_t count = std::min<uint64_t>(kSidecarReadStep, read.size - read.at);
    if (!there || parse.refusal != XmpPacketRefusal::kNone ||
        fs->ReadDepositAt(read.sidecar, reinterpret_cast<uint8_t*>(read.bytes.data()) + read.at, count, read.at) != count) {
      reading_.reset();
      ShowXmp(parse);
      XmpShownLater();
      return;
    }
    read.at += count;
    if (read.at == read.size) {
      std::string packet = std::move(read.bytes);
      reading_.reset();
      if (packet.empty()) {
        parse.xmp = xmp_new_empty();
        ShowXmp(parse);
        XmpShownLater();
        return;
      }
      ParseRead(std::move(packet));
      return;
    }
    const bool later = host_.ReadLater([self = std::weak_ptr<CPropertiesModel*>(self_), ticket](bool same) {
      if (const std::shared_ptr<CPropertiesModel*> model = self.lock()) (*model)->ReadStep(ticket, same);
    });
    if (later) return;
    unchanged = true;
  }
}

void CPropertiesModel::ParseRead(std::string packet) {
  parser_->Parse(std::move(packet), [self = std::weak_ptr<CPropertiesModel*>(self_), ticket = xmpTicket_](SidecarParse done) {
    const std::shared_ptr<CPropertiesModel*> model = self.lock();
    if (!model || (*model)->xmpTicket_ != ticket || !(*model)->xmpLoading_) {
      if (done.xmp) xmp_free(done.xmp);
      return;
    }
    (*model)->ShowXmp(done);
    (*model)->XmpShownLater();
  });
}

void CPropertiesModel::XmpShownLater() {
  if (!selecting_ && xmpShown_) xmpShown_();
}

void CPropertiesModel::ShowXmp(SidecarParse parse) {
  xmpLoading_ = false;
  PropertyRows& xmpRows = rows_[static_cast<int>(PropertyTab::kXmp)];
  xmpRows.clear();
  xmpModified_ = false;
  if (parse.xmp) {
    xmp_free(xmp_);
    xmp_ = parse.xmp;
    xmpStandIns_ = std::move(parse.standIns);
  } else {
    NewXmp();
    // The tab itself says why it shows nothing of the sidecar, in a row of its own that cannot be edited.
    const std::u16string sidecar = MakeSidecarName(deposit_);
    PropertyRow row;
    row.tab = PropertyTab::kXmp;
    row.group = LoadResourceText(IDS_XMP);
    row.label = FileNamePart(sidecar);
    const bool refused = parse.refusal != XmpPacketRefusal::kNone;
    row.value = refused ? RefusalReason(parse.refusal) : Message(IDS_XMP_SIDECAR_UNREADABLE, {sidecar});
    row.description = refused ? Message(IDS_XMP_SIDECAR_REFUSED, {sidecar, row.value}) : row.value;
    xmpRows.push_back(std::move(row));
    // With no rows to edit, a refused sidecar is never overwritten from here.
    if (refused) return;
  }
  AddXmpRows(xmpRows, xmp_, host_.CanWriteArchive());
}

bool CPropertiesModel::EditXmp(size_t index, std::u16string_view text) {
  PropertyRows& rows = rows_[static_cast<int>(PropertyTab::kXmp)];
  if (xmpLoading_ || index >= rows.size() || !rows[index].editable || deposit_.empty()) return false;
  if (!SetXmpRowText(xmp_, rows[index].xmpProperty, text)) return false;
  // Two rows can stand for one stored property (a row and the writers' property it falls back on).
  for (PropertyRow& row : rows)
    if (row.xmpProperty >= 0) row.value = GetXmpRowText(xmp_, row.xmpProperty);
  xmpModified_ = true;
  host_.XmpEdited();
  if (!sharingWarned_) {
    sharingWarned_ = true;
    if (ArchiveFileSystem* fs = host_.Archive()) {
      const std::vector<std::u16string> others = DepositsSharingSidecar(*fs, deposit_);
      std::u16string list;
      for (const std::u16string& other : others) list += (list.empty() ? u"" : u", ") + FileNamePart(other);
      if (!others.empty())
        host_.ShowMessage(Message(IDS_XMP_SIDECAR_SHARED, {FileNamePart(deposit_), FileNamePart(MakeSidecarName(deposit_)), list}));
    }
  }
  return true;
}

bool CPropertiesModel::WriteBack() {
  if (!xmpModified_ || deposit_.empty()) return true;
  ArchiveFileSystem* fs = host_.Archive();
  // A deposit deleted (or moved away) since the edit takes the edit with it: its sidecar would otherwise
  // come back hidden, for a later deposit of that name to inherit.
  if (fs && host_.CanWriteArchive() && !fs->GetItemDetail(deposit_)) {
    NewXmp();
    deposit_.clear();
    return true;
  }
  std::u16string reason;
  if (!fs || !host_.CanWriteArchive()) {
    reason = LoadResourceText(IDS_XMP_ARCHIVE_BUSY);
  } else {
    SetLastErrorId(0);
    if (WriteXmpSidecar(*fs, deposit_, xmp_, xmpStandIns_)) {
      xmpModified_ = false;
      // The sidecar itself is stored; missing pictures only bring the restore question at the next open.
      host_.RecordWrittenDeposit(MakeSidecarName(deposit_));
      return true;
    }
    reason = EngineReason();
  }
  host_.ShowMessage(Message(IDS_XMP_SIDECAR_WRITE_FAILED, {MakeSidecarName(deposit_), reason}));
  return false;
}

void CPropertiesModel::ArchiveClosing() {
  WriteBack();
  NewXmp();
  ++xmpTicket_;
  xmpLoading_ = false;
  reading_.reset();
  deposit_.clear();
  for (PropertyRows& rows : rows_) rows.clear();
}

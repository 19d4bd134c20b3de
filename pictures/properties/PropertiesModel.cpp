#include "pictures/properties/PropertiesModel.h"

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
      return Message(IDS_XMP_REFUSED_PROPERTIES, {Utf8ToUtf16(std::to_string(bounds.maxProperties)),
                                                  Utf8ToUtf16(std::to_string(bounds.maxItems))});
    case XmpPacketRefusal::kDocumentType: return LoadResourceText(IDS_XMP_REFUSED_DOCTYPE);
    case XmpPacketRefusal::kNone: break;
  }
  return {};
}
}  // namespace

CPropertiesModel::CPropertiesModel(IPropertiesHost& host) : host_(host) { NewXmp(); }

CPropertiesModel::~CPropertiesModel() {
  WriteBack();
  xmp_free(xmp_);
}

void CPropertiesModel::NewXmp() {
  if (xmp_) xmp_free(xmp_);
  xmp_ = xmp_new_empty();
  xmpModified_ = false;
  sharingWarned_ = false;
}

bool CPropertiesModel::SelectDeposit(std::u16string_view path) {
  ArchiveFileSystem* fs = host_.Archive();
  if (!fs) return false;
  const std::unique_ptr<ItemDetailRecord> details = fs->GetItemDetail(path);
  if (!details) return false;
  // Pending edits go first, also when the same deposit is shown again: its sidecar is read anew below.
  if (!WriteBack()) return false;
  if (path != deposit_) NewXmp();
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

  PropertyRows& xmpRows = rows_[static_cast<int>(PropertyTab::kXmp)];
  xmpRows.clear();
  XmpPacketRefusal refusal = XmpPacketRefusal::kNone;
  if (!ReadXmpSidecar(*fs, deposit_, xmp_, &refusal)) {
    // Whatever a failed parse left in the object is not shown as if it were the sidecar.
    NewXmp();
    const std::u16string sidecar = MakeSidecarName(deposit_);
    if (refusal != XmpPacketRefusal::kNone) {
      // The tab says why it is empty; with no rows to edit, the sidecar is never overwritten from here.
      PropertyRow row;
      row.tab = PropertyTab::kXmp;
      row.group = LoadResourceText(IDS_XMP);
      row.label = FileNamePart(sidecar);
      row.value = RefusalReason(refusal);
      row.description = Message(IDS_XMP_SIDECAR_REFUSED, {sidecar, row.value});
      host_.OutputLine(row.description);
      xmpRows.push_back(std::move(row));
      return true;
    }
    host_.OutputLine(Message(IDS_XMP_SIDECAR_UNREADABLE, {sidecar}));
  }
  AddXmpRows(xmpRows, xmp_, host_.CanWriteArchive());
  xmpModified_ = false;
  return true;
}

bool CPropertiesModel::EditXmp(size_t index, std::u16string_view text) {
  PropertyRows& rows = rows_[static_cast<int>(PropertyTab::kXmp)];
  if (index >= rows.size() || !rows[index].editable || deposit_.empty()) return false;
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
    if (WriteXmpSidecar(*fs, deposit_, xmp_)) {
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
  deposit_.clear();
}

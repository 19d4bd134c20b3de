#include "pictures/properties/PropertiesModel.h"

#include <cstring>

#include "app/helpers/SidecarName.h"
#include "app/sidecar/XmpSidecar.h"
#include "engine/ArchiveFileSystem.h"
#include "engine/LastError.h"
#include "engine/WideString.h"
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

  if (!ReadXmpSidecar(*fs, deposit_, xmp_)) {
    // Whatever a failed parse left in the object is not shown as if it were the sidecar.
    NewXmp();
    host_.OutputLine(Message(IDS_XMP_SIDECAR_UNREADABLE, {MakeSidecarName(deposit_)}));
  }
  rows_[static_cast<int>(PropertyTab::kXmp)].clear();
  AddXmpRows(rows_[static_cast<int>(PropertyTab::kXmp)], xmp_, host_.CanWriteArchive());
  xmpModified_ = false;
  return true;
}

bool CPropertiesModel::EditXmp(size_t index, std::u16string_view text) {
  PropertyRows& rows = rows_[static_cast<int>(PropertyTab::kXmp)];
  if (index >= rows.size() || !rows[index].editable || deposit_.empty()) return false;
  const XmpProperty& p = kXmpProperties[rows[index].xmpProperty];
  if (!SetXmpPropertyText(xmp_, p.ns, p.name, text)) return false;
  rows[index].value = GetXmpPropertyText(xmp_, p.ns, p.name);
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

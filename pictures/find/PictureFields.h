#pragma once
// The find picture dialog's EXIF and IPTC fields, in the order of its check boxes, as the metadata record
// holds them (UTF-8, IPTC texts decoded by the record's one decoding).
#include <array>
#include <cstdint>
#include <string>

#include "pictures/find/FindQuery.h"
#include "pictures/metadata/ExifRecord.h"

struct PictureFieldRef {
  uint16_t checkBoxId;
  const std::string& (*text)(const ExifRecord& record);
};

extern const std::array<PictureFieldRef, kPictureFieldCount> kFindPictureFields;

// The File and EXIF tabs.
#include <cmath>

#include "app/properties/AttributeTexts.h"
#include "app/properties/PropertyTexts.h"
#include "engine/details/ItemDetails.h"
#include "pictures/properties/ExifValueNames.h"
#include "pictures/properties/PictureHeader.h"
#include "pictures/properties/RowGroup.h"
#include "resources/resource.h"

namespace {
using namespace rows;

// "V" then the digits of "0230" as 2.3: a leading and a trailing "0" are left out.
std::u16string VersionText(const std::string& v) {
  // The lambda gives '\0' past the end, so a short version stops the loop early. "0221" gives
  // V2.21, "0100" gives V1.0, and an empty one leaves the V alone.
  std::u16string out = u"V";
  const auto c = [&](size_t k) { return k < v.size() ? v[k] : '\0'; };
  for (size_t k = 0; k < 4 && c(k) != '\0'; ++k) {
    if (k == 2) out += u'.';
    if ((k == 0 || k == 3) && c(k) == '0') continue;
    out += static_cast<char16_t>(static_cast<uint8_t>(c(k)));
  }
  return out;
}

// Serves both resolution units, which share the EXIF codes; a code other than 2 and 3 gives an
// empty text.
std::u16string Unit(int unit) { return unit == 2 ? T(IDS_INCHES) : unit == 3 ? T(IDS_CENTIMETERS) : u""; }

// The EXIF flash value packs bits, but it is matched here as a whole. 93 is 64 + 16 + 8 + 4 + 1:
// red-eye mode, automatic, no return light seen, fired. A combination missing from the table, such
// as 8, gives an empty text, so a new one needs its own pair.
std::u16string FlashText(int flash) {
  static const std::pair<int, uint32_t> kTexts[] = {
      {0, IDS_FLASH_DID_NOT_FIRE}, {1, IDS_FLASH_FIRED}, {5, IDS_STROBE_RETURN_NOT_DETECTED},
      {7, IDS_STROBE_RETURN_DETECTED}, {9, IDS_FLASH_COMPULSORY}, {13, IDS_FLASH_COMPULSORY_NO_RETURN},
      {15, IDS_FLASH_COMPULSORY_RETURN}, {16, IDS_FLASH_OFF_COMPULSORY}, {24, IDS_FLASH_OFF_AUTO},
      {25, IDS_FLASH_AUTO}, {29, IDS_FLASH_AUTO_NO_RETURN}, {31, IDS_FLASH_AUTO_RETURN},
      {32, IDS_NO_FLASH_FUNCTION}, {65, IDS_FLASH_RED_EYE}, {69, IDS_FLASH_RED_EYE_NO_RETURN},
      {71, IDS_FLASH_RED_EYE_RETURN}, {73, IDS_FLASH_COMPULSORY_RED_EYE},
      {77, IDS_FLASH_COMPULSORY_RED_EYE_NO_RETURN}, {79, IDS_FLASH_COMPULSORY_RED_EYE_RETURN},
      {89, IDS_FLASH_AUTO_RED_EYE}, {93, IDS_FLASH_AUTO_NO_RETURN_RED_EYE}, {95, IDS_FLASH_AUTO_RETURN_RED_EYE}};
  for (const auto& [value, id] : kTexts)
    if (value == flash) return T(id);
  return {};
}

// Codes without a case, 0 and 6 among them, give an empty text.
std::u16string SensingText(int method) {
  switch (method) {
    case 1: return T(IDS_NOT_DEFINED);
    case 2: return T(IDS_ONE_CHIP_COLOR_SENSOR);
    case 3: return T(IDS_TWO_CHIP_COLOR_SENSOR);
    case 4: return T(IDS_THREE_CHIP_COLOR_SENSOR);
    case 5: return T(IDS_COLOR_SEQUENTIAL_AREA_SENSOR);
    case 7: return T(IDS_TRILINEAR_SENSOR);
    case 8: return T(IDS_COLOR_SEQUENTIAL_LINEAR_SENSOR);
    default: return {};
  }
}

// The cast matches %lld where int64_t is a plain long.
std::u16string Integer(int64_t value) { return Printf("%lld", static_cast<long long>(value)); }
}  // namespace

// Outside the anonymous namespace because the GPS rows use it too. `format` must take exactly one
// double; NaN and infinity give an empty text instead of being printed as words.
std::u16string FormatNumber(const char* format, double value) {
  return std::isfinite(value) ? Printf(format, value) : u"";
}

// Without a picture header the tab ends after the file group. The image figures come from the
// header alone, so no pixels are decoded for them.
void AddFileRows(PropertyRows& rows, std::u16string_view path, const ItemDetailRecord& details,
                 const PictureHeader* picture) {
  Group file(rows, PropertyTab::kFile, T(IDS_FILE));
  file.Row(T(IDS_LOCATION), std::u16string(path), T(IDS_DEPOSIT) + T(IDS_LOCATION));
  file.Row(T(IDS_SIZE), FormatByteSize(details.Size(), 1), T(IDS_DEPOSIT) + T(IDS_SIZE));
  file.Row(T(IDS_CREATION_TIME), FormatPropertyTime(details.CreationTime()), T(IDS_FILE) + T(IDS_CREATION_TIME));
  file.Row(T(IDS_MEGA), FormatPropertyTime(details.LastWriteTime()), T(IDS_FILE) + T(IDS_MEGA));
  file.Row(T(IDS_ACESS_TIME), FormatPropertyTime(details.LastAccessTime()), T(IDS_FILE) + T(IDS_ACESS_TIME));
  // The attributes go through two steps: value to letters, then letters to names.
  file.Row(T(IDS_ATTRIBUTE), FormatAttributeNames(FormatAttributeLetters(details.Attributes())),
           T(IDS_FILE) + T(IDS_ATTRIBUTE));
  if (!picture) return;
  const PictureHeader& p = *picture;
  Group image(rows, PropertyTab::kFile, T(IDS_IMAGE_ATTRIBUTE));
  // MP here counts 1048576 pixels, not a million: 4000 x 3000 shows as 11.4MP.
  const float megapixels = static_cast<float>(static_cast<uint32_t>(p.width * p.height)) / 1048576.0f;
  image.Row(T(IDS_IMAGE_DIMENSION), Printf("%d x %d(%0.1fMP)", p.width, p.height, static_cast<double>(megapixels)));
  // Computed from the header as the size of an uncompressed bitmap, its header and palette
  // included, not measured from a decoded picture.
  image.Row(T(IDS_UNCOMPRESSED_SIZE), FormatByteSize(DibByteSize(p), 1));
  image.Row(T(IDS_BITDEPTH), Printf("%d-bit", p.bitsPerPixel), T(IDS_BIT) + u"/" + T(IDS_PIXEL));
  image.Row(T(IDS_FRAME_NUMBER), Integer(p.frames), T(IDS_IMAGE) + T(IDS_FRAME_NUMBER));
  image.Row(T(IDS_PIXEL) + u"/" + T(IDS_INCH), Printf("%dPPI x %dPPI", p.xDpi, p.yDpi),
            T(IDS_PIXEL) + u"/" + T(IDS_INCH) + u", X x Y");
  // Pixels divided by dots per inch give inches: 3000 pixels at 300 dpi are 10.00.
  image.Row(T(IDS_IMAGE) + T(IDS_SIZE), Printf("%0.2f x %0.2f", double(p.width) / p.xDpi, double(p.height) / p.yDpi),
            T(IDS_IMAGE) + T(IDS_SIZE) + u", " + T(IDS_INCH));
}

void AddExifRows(PropertyRows& rows, const ExifFields& e, const ExifValueNames& names) {
  // Passed on untrimmed, since Name trims and upper-cases it. It chooses the maker's words in the
  // four rows that call Name, whose field keys must match the spelling in the ExifValueNames
  // constructor exactly, down to "Whitebalance"; a misspelt key shows the "other" word.
  const std::u16string make = U(e.make);
  Group info(rows, PropertyTab::kExif, T(IDS_PICTURE_INFORMATION));
  info.Row(T(IDS_IMAGE_TILTLE), U(e.imageDescription));
  info.Row(T(IDS_MAKE), make, T(IDS_CAMERA) + T(IDS_MAKE));
  info.Row(T(IDS_MODEL), U(e.model), T(IDS_CAMERA) + T(IDS_MODEL));
  info.Row(T(IDS_ORIENTATION), names.Name(make, "Orientation", e.orientation));
  info.Row(T(IDS_X_RESOLUTION), U(e.xResolution));
  info.Row(T(IDS_Y_RESOLUTION), U(e.yResolution));
  info.Row(T(IDS_RESOLUTION_UNITS), Unit(e.resolutionUnit));
  info.Row(T(IDS_SOFTWARE), U(e.software));
  info.Row(T(IDS_TIME), U(e.dateTime));
  info.Row(T(IDS_SUBSECOND), U(e.subSecTime));
  info.Row(T(IDS_AUTHOR), U(e.artist));
  info.Row(T(IDS_COPYRIGHT), U(e.copyright));

  Group camera(rows, PropertyTab::kExif, T(IDS_CAMERA_RECORDS));
  // Needs both the number and its text: a time of 0 or a missing text leaves the value empty. The
  // text is what is shown, so a fraction such as 1/125 can stay one.
  camera.Row(T(IDS_EXPOSURE_TIME),
             e.exposureTime != 0 && !e.exposureTimeText.empty() ? U(e.exposureTimeText) + u" s" : u"");
  camera.Row(T(IDS_APERTURE), FormatNumber("F%0.2f", e.fNumber));
  camera.Row(T(IDS_EXPOSURE_PROGRAM), names.Name(make, "ExposureProgram", e.exposureProgram));
  camera.Row(T(IDS_ISO_SPEED_RATTING), Printf("ISO %d", e.iso));
  camera.Row(u"Exif " + T(IDS_VERSION), VersionText(e.exifVersion));
  camera.Row(T(IDS_DATE_TIME_ORIGINAL), U(e.dateTimeOriginal));
  camera.Row(T(IDS_SUBSECOND_ORIGINAL), U(e.subSecTimeOriginal));
  camera.Row(T(IDS_DATE_TIME_DIGITIZED), U(e.dateTimeDigitized));
  camera.Row(T(IDS_SUBSECOND_DIGITIZED), U(e.subSecTimeDigitized));
  camera.Row(T(IDS_TV_SHUTTER_SPEED), FormatNumber("%0.1f TV", e.shutterSpeedValue));
  camera.Row(T(IDS_AV_APERTURE), FormatNumber("%0.2f AV", e.apertureValue));
  camera.Row(T(IDS_BV_BRIGHTNESS), FormatNumber("%0.2f BV", e.brightness));
  camera.Row(T(IDS_EXPORSURE_BIAS), FormatNumber("%0.2f EV", e.exposureBias));
  camera.Row(T(IDS_METERING_MODE), names.Name(make, "MeteringMode", e.meteringMode));
  camera.Row(T(IDS_FLASH), FlashText(e.flash));
  camera.Row(T(IDS_FOCAL_LENGTH), FormatNumber("%0.1f mm", e.focalLength));
  camera.Row(u"FlashPix" + T(IDS_VERSION), VersionText(e.flashPixVersion));
  // 1 and 65535 are the EXIF codes for sRGB and uncalibrated; others give an empty text.
  camera.Row(T(IDS_COLOR_SPACE), e.colorSpace == 1 ? u"sRGB" : e.colorSpace == 65535 ? T(IDS_UNCALIBRATED) : u"");
  camera.Row(u"Exif " + T(IDS_IMAGE) + T(IDS_WIDTH), Integer(e.pixelXDimension));
  camera.Row(u"Exif " + T(IDS_IMAGE) + T(IDS_HEIGHT), Integer(e.pixelYDimension));
  camera.Row(T(IDS_SENSING_METHOD), SensingText(e.sensingMethod));
  camera.Row(T(IDS_X_FOCAL_PLANE_RESOLUTION), U(e.focalPlaneXResolution));
  camera.Row(T(IDS_Y_FOCAL_PLANE_RESOLUTION), U(e.focalPlaneYResolution));
  camera.Row(T(IDS_FOCAL_PLANE_UNITS), Unit(e.focalPlaneResolutionUnit));
  camera.Row(T(IDS_DISTANCE), FormatNumber("%0.1f m", e.subjectDistance));
  camera.Row(T(IDS_WHITE) + T(IDS_BALANCE), names.Name(make, "Whitebalance", e.whiteBalance));
  // Converting NaN, infinity or a number too large for the integer is undefined in C++, so those
  // are dropped before the cast. The fraction is cut, not rounded: 3.7 shows as 3.
  camera.Row(T(IDS_COMPRESSED_BPP),
             std::isfinite(e.compressedBitsPerPixel) && std::fabs(e.compressedBitsPerPixel) < 2e9f
                 ? Integer(static_cast<int64_t>(e.compressedBitsPerPixel))
                 : u"");
  camera.Row(T(IDS_COMMENT), U(e.comment));

  Group thumb(rows, PropertyTab::kExif, T(IDS_THUMB) + T(IDS_INFORMATION));
  // 1 and 6 are the TIFF compression codes for uncompressed and JPEG data; other codes give an
  // empty text.
  thumb.Row(T(IDS_COMPRESS), e.compression == 1 ? T(IDS_UNCOMPRESSED) : e.compression == 6 ? u"JPEG" : u"");
  thumb.Row(T(IDS_JPEG_THUMBNAIL_OFFSET), Integer(e.thumbnailOffset));
  thumb.Row(T(IDS_JPEG_THUMBNAIL_LENGTH), Integer(e.thumbnailLength));
}

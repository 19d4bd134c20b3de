/*
 * Turns the raw EXIF and Photoshop IPTC blocks of a JPEG into the plain fields of ExifRecord, with
 * exiv2 doing the parsing. EXIF goes through WithExifView, which decodes the block, wraps the
 * result in an ExifView and hands it to a callback: either the full fill, EXIF first and then GPS,
 * or the three texts a search needs. The getters of ExifView give zero or empty for an absent tag,
 * so the fill code runs straight through. IPTC takes its own path and groups datasets by target
 * field before writing. Exceptions end in here, and fields written before one stay.
 */
#include "pictures/metadata/ExifDecoder.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "pictures/metadata/MetadataText.h"

namespace {
constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

// The log level is one setting for the whole process, so it is written once, under a flag that
// threads decoding at the same time can share.
void QuietExiv2() {
  static std::once_flag once;
  std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// Holds a reference to the decoded data, so neither the view nor a pointer from Find may outlive
// the ExifData it was built on.
class ExifView {
 public:
  ExifView(const Exiv2::ExifData& data, Exiv2::ByteOrder order) : data_(data), order_(order) {}

  const Exiv2::Exifdatum* Find(const char* key) const {
    // ExifKey throws on a key text it cannot parse; WithExifView catches that, and the fields
    // after it would stay unset.
    auto it = data_.findKey(Exiv2::ExifKey(key));
    return it == data_.end() ? nullptr : &*it;
  }
  // What Find gives for the key `id` was made of, without making a key and every datum's key text.
  const Exiv2::Exifdatum* Find(const Exiv2::ExifKey& id) const {
    // The tag number alone is not enough, since different directories may use the same number. The
    // first match wins.
    for (const auto& d : data_)
      if (d.tag() == id.tag() && d.ifdId() == id.ifdId()) return &d;
    return nullptr;
  }
  std::string Raw(const Exiv2::Exifdatum& d) const {
    const long size = d.size();
    if (size <= 0) return {};
    std::string out(static_cast<size_t>(size), '\0');
    // Numbers are written in the block's own byte order, which Rational relies on when it reads
    // them back. A count outside 1..size gives an empty string.
    const long copied = d.copy(reinterpret_cast<Exiv2::byte*>(out.data()), order_);
    out.resize(copied > 0 && copied <= size ? static_cast<size_t>(copied) : 0);
    return out;
  }
  std::string Raw(const char* key) const {
    const Exiv2::Exifdatum* d = Find(key);
    return d ? Raw(*d) : std::string();
  }
  // An ASCII field up to its first zero, decoded and cut.
  std::string Text(const char* key, size_t maxBytes) const { return Text(Find(key), maxBytes); }
  std::string Text(const Exiv2::Exifdatum* d, size_t maxBytes) const {
    std::string raw = d ? Raw(*d) : std::string();
    // Without a zero, find gives npos and min keeps the whole string; "Canon" followed by two
    // zeros becomes "Canon".
    raw.resize(std::min(raw.find('\0'), raw.size()));
    // The cut follows the decoding because maxBytes counts UTF-8 bytes, not stored ones.
    return CutUtf8(DecodeUnknownText(raw), maxBytes);
  }
  // An absent tag, one without components and one of a non-integer type all read as 0, so a caller
  // that must tell absence from a stored 0 asks Find first.
  int32_t Integer(const char* key) const {
    const Exiv2::Exifdatum* d = Find(key);
    if (!d || d->count() < 1) return 0;
    switch (d->typeId()) {
      case Exiv2::unsignedByte: case Exiv2::unsignedShort: case Exiv2::unsignedLong:
      case Exiv2::signedByte: case Exiv2::signedShort: case Exiv2::signedLong:
        // An unsigned value above 2147483647 turns negative here; casting back to uint32_t
        // restores it, as FillExif does for the thumbnail length.
        return static_cast<int32_t>(d->toLong(0));
      default:
        return 0;
    }
  }
  // The n-th rational's numerator and denominator, as stored; false when it is none.
  bool Rational(const char* key, long n, uint32_t& num, uint32_t& den, bool* isSigned = nullptr) const {
    const Exiv2::Exifdatum* d = Find(key);
    if (!d || d->count() <= n) return false;
    const Exiv2::TypeId type = d->typeId();
    if (type != Exiv2::unsignedRational && type != Exiv2::signedRational) return false;
    const std::string raw = Raw(*d);
    // A rational takes 8 bytes, numerator first: n = 2, the seconds of a coordinate, needs 24
    // bytes and starts at offset 16.
    if (raw.size() < static_cast<size_t>(n + 1) * 8) return false;
    const auto* p = reinterpret_cast<const Exiv2::byte*>(raw.data()) + n * 8;
    num = Exiv2::getULong(p, order_);
    den = Exiv2::getULong(p + 4, order_);
    if (isSigned) *isSigned = type == Exiv2::signedRational;
    return true;
  }
  // 0 when absent, NaN for a zero denominator.
  float Real(const char* key, long n = 0) const {
    uint32_t num = 0, den = 0;
    bool isSigned = false;
    if (!Rational(key, n, num, den, &isSigned)) return 0;
    if (den == 0 || (isSigned && static_cast<int32_t>(den) == 0)) return kNoValue;
    // Rational hands out bare 32-bit patterns, so the sign is recovered here: 0xFFFFFFFF over 3 is
    // -1/3, not 1431655765.
    if (isSigned) return static_cast<float>(static_cast<double>(static_cast<int32_t>(num)) / static_cast<int32_t>(den));
    return static_cast<float>(static_cast<double>(num) / den);
  }
  // "%u/%u"; empty when absent or the denominator is zero.
  std::string RationalText(const char* key) const {
    uint32_t num = 0, den = 0;
    if (!Rational(key, 0, num, den) || den == 0) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u/%u", num, den);
    // Two numbers of ten digits and the slash make exactly 21 characters, the longest text
    // possible here.
    return CutUtf8(buf, 21);
  }
  bool HasGroup(const char* group) const {
    for (const auto& d : data_)
      if (d.groupName() == group) return true;
    return false;
  }

 private:
  const Exiv2::ExifData& data_;
  Exiv2::ByteOrder order_;
};

// The bytes are taken as stored, without decoding or a stop at a zero; a value shorter than four
// comes back whole.
std::string Version(const std::string& raw) { return raw.substr(0, std::min<size_t>(4, raw.size())); }

// UserComment: an 8-byte character code, then the text.
std::string UserComment(const std::string& raw, Exiv2::ByteOrder order) {
  if (raw.size() < 8) return {};
  const std::string code = raw.substr(0, 8);
  std::string body = raw.substr(8);
  std::string text;
  if (code.compare(0, 7, "UNICODE") == 0) {
    // Utf16LeToUtf8 wants the low byte first, so the pairs of a big-endian block are swapped: 00
    // 41 becomes 41 00, the letter A. An odd last byte is left where it is.
    if (order == Exiv2::bigEndian)
      for (size_t k = 0; k + 1 < body.size(); k += 2) std::swap(body[k], body[k + 1]);
    text = Utf16LeToUtf8(body);
  } else {
    // Other character codes are not told apart: the text ends at its first zero and goes through
    // DecodeUnknownText.
    body.resize(std::min(body.find('\0'), body.size()));
    text = DecodeUnknownText(body);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// One coordinate "D M S" as "51d 30m 26.46s": each part with as many decimals as its denominator has tens.
std::string Coordinate(const ExifView& v, const char* key) {
  static constexpr char kUnits[3] = {'d', 'm', 's'};
  std::string out;
  for (long n = 0; n < 3; ++n) {
    uint32_t num = 0, den = 0;
    // One missing part or zero denominator voids the whole coordinate, even when earlier parts are
    // already formatted.
    if (!v.Rational(key, n, num, den) || den == 0) return {};
    // For 2646/100, p becomes 2 and the width 2 + 2 + 1 = 5, giving "26.46s"; for 51/1, p stays 0
    // and the result is "51d". The width pads a single digit with a blank, so 5/1 minutes give "
    // 5m". More than six decimals are not written.
    int p = 0;
    for (uint32_t d = den; d > 1 && p < 6; d /= 10) ++p;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f%c", 2 + p + (p ? 1 : 0), p, static_cast<double>(num) / den, kUnits[n]);
    if (n) out += ' ';
    out += buf;
  }
  return CutUtf8(out, 29);
}

// Accepts exactly one character before the first zero; a longer value gives an empty string, not
// its first character.
std::string OneCharacter(const ExifView& v, const char* key) {
  std::string raw = v.Raw(key);
  raw.resize(std::min(raw.find('\0'), raw.size()));
  return raw.size() == 1 ? raw : std::string();
}

// The lengths of the texts a search reads too, so both give the same text.
constexpr size_t kMakeBytes = 31, kModelBytes = 39, kDescriptionBytes = 63;

void FillExif(const ExifView& v, Exiv2::ByteOrder order, size_t tiffSize, ExifFields& e) {
  e.exifVersion = Version(v.Raw("Exif.Photo.ExifVersion"));
  e.make = v.Text("Exif.Image.Make", kMakeBytes);
  e.model = v.Text("Exif.Image.Model", kModelBytes);
  e.dateTime = v.Text("Exif.Image.DateTime", 19);
  e.orientation = v.Integer("Exif.Image.Orientation");
  if (e.orientation < 1 || e.orientation > 8) e.orientation = 0;
  e.flash = v.Integer("Exif.Photo.Flash");
  e.focalLength = v.Real("Exif.Photo.FocalLength");
  e.exposureTime = v.Real("Exif.Photo.ExposureTime");
  e.exposureTimeText = v.RationalText("Exif.Photo.ExposureTime");
  e.fNumber = v.Real("Exif.Photo.FNumber");
  e.subjectDistance = v.Real("Exif.Photo.SubjectDistance");
  e.exposureBias = v.Real("Exif.Photo.ExposureBiasValue");
  e.whiteBalance = v.Integer("Exif.Photo.WhiteBalance");
  e.meteringMode = v.Integer("Exif.Photo.MeteringMode");
  e.exposureProgram = v.Integer("Exif.Photo.ExposureProgram");
  e.iso = v.Integer("Exif.Photo.ISOSpeedRatings");
  if (e.iso == 0) {
    const float index = v.Real("Exif.Photo.ExposureIndex");
    // Converting a float outside the int32_t range is undefined, hence the bounds. The limit
    // rounds to 2147483648 as a float, so "less than" is needed to keep that value out. NaN from a
    // zero denominator fails isfinite.
    if (std::isfinite(index) && index > 0 && index < 2147483647.0f) e.iso = static_cast<int32_t>(index);
  }
  e.compressedBitsPerPixel = v.Real("Exif.Photo.CompressedBitsPerPixel");
  e.brightness = v.Real("Exif.Photo.BrightnessValue");
  e.apertureValue = v.Real("Exif.Photo.ApertureValue");
  e.shutterSpeedValue = v.Real("Exif.Photo.ShutterSpeedValue");
  e.comment = CutUtf8(UserComment(v.Raw("Exif.Photo.UserComment"), order), 199);
  // XPComment is little-endian UTF-16 whatever the byte order of the block, so nothing is swapped
  // here.
  if (e.comment.empty()) e.comment = CutUtf8(Utf16LeToUtf8(v.Raw("Exif.Image.XPComment")), 199);
  e.artist = v.Text("Exif.Image.Artist", 31);
  e.imageDescription = v.Text("Exif.Image.ImageDescription", kDescriptionBytes);
  e.software = v.Text("Exif.Image.Software", 31);
  e.copyright = v.Text("Exif.Image.Copyright", 63);
  e.dateTimeOriginal = v.Text("Exif.Photo.DateTimeOriginal", 19);
  e.dateTimeDigitized = v.Text("Exif.Photo.DateTimeDigitized", 19);
  // Needs dateTimeOriginal, so it must come after that field is filled.
  if (e.dateTimeDigitized.empty()) e.dateTimeDigitized = e.dateTimeOriginal;
  e.subSecTime = v.Text("Exif.Photo.SubSecTime", 7);
  e.subSecTimeOriginal = v.Text("Exif.Photo.SubSecTimeOriginal", 7);
  e.subSecTimeDigitized = v.Text("Exif.Photo.SubSecTimeDigitized", 7);
  e.flashPixVersion = Version(v.Raw("Exif.Photo.FlashpixVersion"));
  e.colorSpace = v.Integer("Exif.Photo.ColorSpace");
  e.focalPlaneXResolution = v.RationalText("Exif.Photo.FocalPlaneXResolution");
  e.focalPlaneYResolution = v.RationalText("Exif.Photo.FocalPlaneYResolution");
  e.focalPlaneResolutionUnit = v.Integer("Exif.Photo.FocalPlaneResolutionUnit");
  e.xResolution = v.RationalText("Exif.Image.XResolution");
  e.yResolution = v.RationalText("Exif.Image.YResolution");
  e.resolutionUnit = v.Integer("Exif.Image.ResolutionUnit");
  e.sensingMethod = v.Integer("Exif.Photo.SensingMethod");
  e.pixelXDimension = v.Integer("Exif.Photo.PixelXDimension");
  e.pixelYDimension = v.Integer("Exif.Photo.PixelYDimension");
  // Presence decides, not the value: a thumbnail compression stored as 0 still takes precedence
  // over the main image's.
  e.compression = v.Find("Exif.Thumbnail.Compression") ? v.Integer("Exif.Thumbnail.Compression")
                                                        : v.Integer("Exif.Image.Compression");
  e.thumbnailOffset = v.Integer("Exif.Thumbnail.JPEGInterchangeFormat");
  const int64_t length = static_cast<uint32_t>(v.Integer("Exif.Thumbnail.JPEGInterchangeFormatLength"));
  // The offset counts from the start of the TIFF block. With 10000 bytes, offset 9000 and a stated
  // length of 4000, only 1000 are present and thumbnailLength becomes 1000. An offset of zero,
  // below it or past the end gives length 0.
  const int64_t present = e.thumbnailOffset > 0 && static_cast<uint64_t>(e.thumbnailOffset) < tiffSize
                              ? static_cast<int64_t>(tiffSize) - e.thumbnailOffset
                              : 0;
  e.thumbnailLength = static_cast<uint32_t>(std::min(length, present));
}

void FillGps(const ExifView& v, GpsFields& g) {
  // Without a GPS directory the record stays as it was, so the coordinates do not become "?"
  // either.
  g.present = v.HasGroup("GPSInfo");
  if (!g.present) return;
  const std::string version = v.Raw("Exif.GPSInfo.GPSVersionID");
  for (size_t k = 0; k < 4 && k < version.size(); ++k) g.version[k] = static_cast<uint8_t>(version[k]);
  g.latitudeRef = OneCharacter(v, "Exif.GPSInfo.GPSLatitudeRef");
  g.longitudeRef = OneCharacter(v, "Exif.GPSInfo.GPSLongitudeRef");
  g.latitude = v.Find("Exif.GPSInfo.GPSLatitude") ? Coordinate(v, "Exif.GPSInfo.GPSLatitude") : "?";
  g.longitude = v.Find("Exif.GPSInfo.GPSLongitude") ? Coordinate(v, "Exif.GPSInfo.GPSLongitude") : "?";
  g.altitudeRef = static_cast<uint8_t>(v.Integer("Exif.GPSInfo.GPSAltitudeRef"));
  const float altitude = v.Real("Exif.GPSInfo.GPSAltitude");
  // Real also gives 0 for an absent tag; without the Find test a picture with no altitude would
  // show "0.00m".
  if (v.Find("Exif.GPSInfo.GPSAltitude") && std::isfinite(altitude)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2fm", static_cast<double>(altitude));
    g.altitude = buf;
  }
  g.satellites = v.Text("Exif.GPSInfo.GPSSatellites", 31);
  g.measureMode = OneCharacter(v, "Exif.GPSInfo.GPSMeasureMode");
  g.dop = v.Real("Exif.GPSInfo.GPSDOP");
  g.speedRef = OneCharacter(v, "Exif.GPSInfo.GPSSpeedRef");
  g.speed = v.Real("Exif.GPSInfo.GPSSpeed");
  g.trackRef = OneCharacter(v, "Exif.GPSInfo.GPSTrackRef");
  g.track = v.Real("Exif.GPSInfo.GPSTrack");
  g.imgDirectionRef = OneCharacter(v, "Exif.GPSInfo.GPSImgDirectionRef");
  g.imgDirection = v.Real("Exif.GPSInfo.GPSImgDirection");
  g.mapDatum = v.Text("Exif.GPSInfo.GPSMapDatum", 31);
}

// Maps a dataset number of record 2 to its field, or null for one that is not kept. The caller
// uses the address as a map key, so each number needs a field of its own.
std::string* IptcField(IptcFields& i, uint16_t dataset) {
  switch (dataset) {
    case 120: return &i.caption;
    case 122: return &i.writer;
    case 105: return &i.headline;
    case 40: return &i.specialInstructions;
    case 25: return &i.keywords;
    case 15: return &i.category;
    case 20: return &i.supplementalCategory;
    case 116: return &i.copyrightNotice;
    case 80: return &i.byline;
    case 85: return &i.bylineTitle;
    case 110: return &i.credit;
    case 115: return &i.source;
    case 5: return &i.objectName;
    case 55: return &i.dateCreated;
    case 60: return &i.timeCreated;
    case 90: return &i.city;
    case 92: return &i.subLocation;
    case 95: return &i.provinceState;
    case 100: return &i.countryCode;
    case 101: return &i.countryName;
    case 103: return &i.transmissionReference;
    default: return nullptr;
  }
}

std::string IptcRaw(const Exiv2::Iptcdatum& d) {
  const long size = d.size();
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  const long copied = d.copy(reinterpret_cast<Exiv2::byte*>(out.data()), Exiv2::bigEndian);
  out.resize(copied > 0 && copied <= size ? static_cast<size_t>(copied) : 0);
  return out;
}
}  // namespace

namespace {
// Decodes the block and hands its view to `fill`; a damaged block gives what `fill` got to before the failure.
template <class Fill>
void WithExifView(const uint8_t* tiff, size_t size, const Fill& fill) {
  // A TIFF header alone takes 8 bytes, and the parser takes a 32-bit size, so larger blocks must
  // be refused before the cast.
  if (!tiff || size < 8 || size > UINT32_MAX) return;
  QuietExiv2();
  try {
    Exiv2::ExifData data;
    const Exiv2::ByteOrder order = Exiv2::ExifParser::decode(data, tiff, static_cast<uint32_t>(size));
    if (data.empty()) return;
    // The view and the data behind it end with this call, so `fill` must copy what it wants to
    // keep.
    fill(ExifView(data, order), order);
  } catch (...) {
    // What was filled before the failure stays; the rest reads as absent.
  }
}
}  // namespace

void DecodeExifBlock(const uint8_t* tiff, size_t size, ExifRecord& out) {
  WithExifView(tiff, size, [&](const ExifView& view, Exiv2::ByteOrder order) {
    // A failure in the EXIF part skips GPS altogether, which then keeps its earlier content.
    FillExif(view, order, size, out.exif);
    FillGps(view, out.gps);
  });
}

void DecodeExifSearchTexts(const uint8_t* tiff, size_t size, ExifFields& out) {
  WithExifView(tiff, size, [&](const ExifView& view, Exiv2::ByteOrder) {
    // Made once: making a key parses its text.
    static const Exiv2::ExifKey make("Exif.Image.Make"), model("Exif.Image.Model"),
        description("Exif.Image.ImageDescription");
    // A tag that is absent gives a null pointer, which Text turns into an empty string.
    out.make = view.Text(view.Find(make), kMakeBytes);
    out.model = view.Text(view.Find(model), kModelBytes);
    out.imageDescription = view.Text(view.Find(description), kDescriptionBytes);
  });
}

void DecodePhotoshopIptcBlock(const uint8_t* resources, size_t size, ExifRecord& out) {
  if (!resources || size == 0 || size > static_cast<size_t>(std::numeric_limits<long>::max())) return;
  QuietExiv2();
  try {
    const Exiv2::byte* record = nullptr;
    uint32_t header = 0, length = 0;
    if (Exiv2::Photoshop::locateIptcIrb(resources, static_cast<long>(size), &record, &header, &length) != 0 ||
        !record || length == 0)
      return;
    // `record` points at the resource's own header; the IPTC datasets begin `header` bytes later.
    const uint8_t* begin = record + header;
    // The length comes from the data itself, so the range is checked against the block before
    // anything is decoded from it.
    if (begin < resources || begin + length > resources + size) return;
    Exiv2::IptcData data;
    // A decoder error alone is not final: datasets read before it are still used.
    if (Exiv2::IptcParser::decode(data, begin, length) != 0 && data.empty()) return;
    // The character set stands in dataset 1:90 and is needed to decode every text, so it is
    // fetched in a pass of its own. The last one counts if it is repeated.
    std::string charset;
    for (const auto& d : data)
      if (d.record() == 1 && d.tag() == 90) charset = IptcRaw(d);
    // Entries come into being only through push_back below, so no list is empty and back() is
    // valid. The map's order by address does not matter, as each field is written from its own
    // list.
    std::map<std::string*, std::vector<std::string>> values;
    for (const auto& d : data) {
      if (d.record() != 2) continue;
      std::string* field = IptcField(out.iptc, d.tag());
      if (!field) continue;
      std::string text = DecodeIptcText(IptcRaw(d), charset);
      text.resize(std::min(text.find('\0'), text.size()));
      values[field].push_back(std::move(text));
    }
    // Fields are first written here, after all datasets are decoded, so an exception during
    // decoding leaves the IPTC fields untouched.
    for (auto& [field, texts] : values) {
      // Dates and times are single values: the last one counts. Texts are kept whole (a caption may hold 2000
      // bytes), and every repeated one (keywords) with them.
      if (field == &out.iptc.dateCreated || field == &out.iptc.timeCreated) {
        *field = CutUtf8(texts.back(), 31);
        continue;
      }
      // "sea" and "sun" give "sea; sun". An empty text at the start adds no separator, but one in
      // the middle does: "sea", "", "sun" give "sea; ; sun".
      std::string joined;
      for (const std::string& t : texts) {
        if (!joined.empty()) joined += "; ";
        joined += t;
      }
      *field = std::move(joined);
    }
  } catch (...) {
  }
}

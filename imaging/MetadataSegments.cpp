/*
 * Packs metadata into segments, tells their kind again and takes the content back out. The Make
 * functions put a signature before the bytes, and KindOfSegment recognises it together with the
 * marker; the readers go through that function and rely on the lengths it has checked. IPTC
 * records get a further layer of Photoshop resources, and an ICC profile is spread over numbered
 * parts. SegmentsLostIn holds the kinds found in a picture against what the target format takes.
 */
#include "imaging/MetadataSegments.h"

#include <algorithm>
#include <cstring>

#include "imaging/PictureFormat.h"
#include "imaging/ProfileFit.h"
#include "imaging/TiffDirectory.h"

namespace {

constexpr char kExifSignature[] = "Exif\0";  // with the string's own zero: six bytes
constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";
constexpr char kPhotoshopSignature[] = "Photoshop 3.0";
constexpr char kIccSignature[] = "ICC_PROFILE";
constexpr uint16_t kIptcResource = 0x0404;
// The profile bytes one APP2 segment holds beside its signature and sequence bytes.
constexpr size_t kIccChunk = 65533 - 14;

bool HasSignature(const RawSegment& segment, const char* signature, size_t size) {
  return segment.bytes.size() >= size && std::memcmp(segment.bytes.data(), signature, size) == 0;
}

RawSegment WithSignature(uint8_t marker, const char* signature, size_t signatureSize, const uint8_t* data,
                         size_t size) {
  RawSegment segment{marker, std::vector<uint8_t>(signature, signature + signatureSize)};
  segment.bytes.insert(segment.bytes.end(), data, data + size);
  return segment;
}

uint32_t Be32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

bool Holds(int format, SegmentKind kind) {
  switch (format) {
    case kFormatJpeg: return kind != SegmentKind::kOwn;
    case kFormatPng: return kind != SegmentKind::kOther;
    case kFormatTiff:
      return kind == SegmentKind::kExif || kind == SegmentKind::kXmp || kind == SegmentKind::kIptc ||
             kind == SegmentKind::kIcc;
    case kFormatGif: return kind == SegmentKind::kComment || kind == SegmentKind::kXmp;
    default: return false;
  }
}

}  // namespace

// Marker 0 tags the pieces MakeOwnSegment builds. A known marker without a matching signature ends
// as kOther, as an extended XMP piece in APP1 does.
SegmentKind KindOfSegment(const RawSegment& segment) {
  switch (segment.marker) {
    case 0: return SegmentKind::kOwn;
    case 0xE1:
      if (HasSignature(segment, kExifSignature, 6)) return SegmentKind::kExif;
      if (HasSignature(segment, kXmpSignature, sizeof kXmpSignature)) return SegmentKind::kXmp;
      break;
    case 0xE2:
      // The signature takes 12 bytes and the sequence and count bytes follow at 12 and 13, so this
      // length lets IccProfile read both and find at least one profile byte.
      if (HasSignature(segment, kIccSignature, sizeof kIccSignature) && segment.bytes.size() > 14)
        return SegmentKind::kIcc;
      break;
    case 0xED:
      if (HasSignature(segment, kPhotoshopSignature, sizeof kPhotoshopSignature)) return SegmentKind::kIptc;
      break;
    case 0xFE: return SegmentKind::kComment;
    default: break;
  }
  return SegmentKind::kOther;
}

std::vector<uint8_t> SegmentPayload(const RawSegment& segment) {
  size_t skip = 0;
  switch (KindOfSegment(segment)) {
    case SegmentKind::kExif: skip = 6; break;
    case SegmentKind::kXmp: skip = sizeof kXmpSignature; break;
    case SegmentKind::kIptc: skip = sizeof kPhotoshopSignature; break;
    case SegmentKind::kIcc: skip = 14; break;
    default: break;
  }
  // The skip cannot pass the end, because a kind with a signature is given only after the whole
  // signature was found.
  return std::vector<uint8_t>(segment.bytes.begin() + std::ptrdiff_t(skip), segment.bytes.end());
}

RawSegment MakeExifSegment(const uint8_t* tiff, size_t size) {
  return WithSignature(0xE1, kExifSignature, 6, tiff, size);
}

RawSegment MakeXmpSegment(const uint8_t* packet, size_t size) {
  return WithSignature(0xE1, kXmpSignature, sizeof kXmpSignature, packet, size);
}

RawSegment MakeIptcSegment(const uint8_t* data, size_t size) {
  if (size >= 4 && std::memcmp(data, "8BIM", 4) == 0)
    return WithSignature(0xED, kPhotoshopSignature, sizeof kPhotoshopSignature, data, size);
  // The resource is "8BIM", the id, an empty name padded to two bytes, and the size. That size
  // leaves out the padding byte added below: 5 bytes of records are stored with size 5 but take 12
  // + 5 + 1 = 18 bytes.
  std::vector<uint8_t> resource = {'8', 'B', 'I', 'M', uint8_t(kIptcResource >> 8), uint8_t(kIptcResource), 0, 0,
                                   uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
  resource.insert(resource.end(), data, data + size);
  if (size % 2 != 0) resource.push_back(0);
  return WithSignature(0xED, kPhotoshopSignature, sizeof kPhotoshopSignature, resource.data(), resource.size());
}

std::vector<uint8_t> IptcRecords(const RawSegment& segment) {
  const std::vector<uint8_t> b = SegmentPayload(segment);
  size_t at = 0;
  while (at + 12 <= b.size() && std::memcmp(b.data() + at, "8BIM", 4) == 0) {
    const uint16_t id = uint16_t(b[at + 4] << 8 | b[at + 5]);
    // The name's length byte counts too, and the sum is rounded up to even: an empty name takes 2
    // bytes, one of 4 characters takes 6.
    size_t name = b[at + 6] + 1u;
    name += name % 2;
    if (at + 6 + name + 4 > b.size()) break;
    const uint32_t size = Be32At(b, at + 6 + name);
    const size_t data = at + 6 + name + 4;
    // `data` is at most b.size() after the check above, so the subtraction cannot wrap, whatever
    // size the file states.
    if (size > b.size() - data) break;
    if (id == kIptcResource) return std::vector<uint8_t>(b.begin() + std::ptrdiff_t(data), b.begin() + std::ptrdiff_t(data + size));
    at = data + size + size % 2;
  }
  return {};
}

std::vector<RawSegment> MakeIccSegments(const uint8_t* profile, size_t size) {
  std::vector<RawSegment> segments;
  // Rounds up: 100000 bytes need two segments, of 65519 and 34481 bytes.
  const size_t count = (size + kIccChunk - 1) / kIccChunk;
  // Sequence and count are single bytes, so a profile needing more than 255 segments gives none,
  // as an empty one does.
  if (count == 0 || count > 255) return segments;
  for (size_t i = 0; i < count; ++i) {
    RawSegment segment{0xE2, std::vector<uint8_t>(kIccSignature, kIccSignature + sizeof kIccSignature)};
    segment.bytes.push_back(uint8_t(i + 1));
    segment.bytes.push_back(uint8_t(count));
    const size_t from = i * kIccChunk, to = std::min(size, from + kIccChunk);
    segment.bytes.insert(segment.bytes.end(), profile + from, profile + to);
    segments.push_back(std::move(segment));
  }
  return segments;
}

std::vector<uint8_t> IccProfile(const std::vector<RawSegment>& segments) {
  std::vector<const RawSegment*> parts;
  for (const RawSegment& segment : segments)
    if (KindOfSegment(segment) == SegmentKind::kIcc) parts.push_back(&segment);
  if (parts.empty()) return {};
  std::vector<const RawSegment*> ordered(parts.size(), nullptr);
  for (const RawSegment* part : parts) {
    const size_t sequence = part->bytes[12], count = part->bytes[13];
    // Each part must state the number of parts found and claim a free place within it. With as
    // many places as parts, passing this for every part fills them all, so no null pointer is left
    // for the joining loop.
    if (count != parts.size() || sequence == 0 || sequence > count || ordered[sequence - 1] != nullptr) return {};
    ordered[sequence - 1] = part;
  }
  std::vector<uint8_t> profile;
  for (const RawSegment* part : ordered) profile.insert(profile.end(), part->bytes.begin() + 14, part->bytes.end());
  return profile;
}

RawSegment MakeOwnSegment(int format, const uint8_t* bytes, size_t size) {
  return RawSegment{0, std::vector<uint8_t>(bytes, bytes + size), format};
}

std::vector<SegmentKind> SegmentsLostIn(const CPicture& picture, int format) {
  std::vector<SegmentKind> lost;
  for (const RawSegment& segment : picture.RawSegments()) {
    const SegmentKind kind = KindOfSegment(segment);
    // A GIF's repeat count means nothing to a format of still pictures.
    const bool own = kind == SegmentKind::kOwn && (segment.format == format || segment.format == kFormatGif);
    // Holds decides by kind alone; the GIF and ICC conditions then look at the segment's content
    // or the picture.
    const bool held = Holds(format, kind) && (format != kFormatGif || GifCanHold(segment)) &&
                      (kind != SegmentKind::kIcc || ProfileFitsPixels(picture, format));
    if (!own && !held && std::find(lost.begin(), lost.end(), kind) == lost.end()) lost.push_back(kind);
  }
  std::sort(lost.begin(), lost.end());
  return lost;
}

bool GifCanHold(const RawSegment& segment) {
  if (KindOfSegment(segment) != SegmentKind::kXmp) return true;
  // The search starts behind the signature, whose own closing zero would otherwise rule out every
  // packet.
  const auto packet = segment.bytes.begin() + std::ptrdiff_t(sizeof kXmpSignature);
  return std::find(packet, segment.bytes.end(), uint8_t(0)) == segment.bytes.end();
}

const char* SegmentKindName(SegmentKind kind) {
  switch (kind) {
    case SegmentKind::kExif: return "Exif";
    case SegmentKind::kXmp: return "XMP";
    case SegmentKind::kIptc: return "IPTC";
    case SegmentKind::kIcc: return "ICC";
    case SegmentKind::kComment: return "JPEG COM";
    case SegmentKind::kOwn: return "PNG chunks";
    case SegmentKind::kOther: return "JPEG APPn";
  }
  // Reached only by a value outside the enumerators, each of which returns above.
  return "";
}

void DropExifThumbnail(std::vector<RawSegment>& segments) {
  for (RawSegment& segment : segments) {
    if (KindOfSegment(segment) != SegmentKind::kExif) continue;
    uint8_t* tiff = segment.bytes.data() + 6;
    CTiffReader reader(tiff, segment.bytes.size() - 6);
    if (!reader.Start()) continue;
    const int count = reader.EntryCount(reader.FirstIfd());
    if (count < 0) continue;
    // A TIFF directory is a two-byte count, 12 bytes an entry, then the offset of the next
    // directory. With the first at 8 and 11 entries that offset lies at 8 + 2 + 132 = 142. Zero
    // means no further directory in either byte order, and as nothing moves, the other offsets
    // stay valid.
    std::memset(tiff + reader.FirstIfd() + 2 + size_t(count) * 12, 0, 4);
  }
}

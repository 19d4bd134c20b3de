// Extended XMP in JPEG: a packet too large for one segment is split and joined back whole, in any order of its
// pieces; damaged or foreign pieces leave every segment as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "imaging/JpegExtendedXmp.h"
#include "imaging/MetadataSegments.h"

namespace jpeg_extended_xmp {

// Builds XMP packets of a chosen size, runs them through JpegXmpSegments and JoinExtendedXmp, and
// compares the outcome as text or as whole segment lists. Packet wraps a run of 'a' in a fixed
// frame, so the size passed in decides how many segments come out. The first test feeds the split
// back in reverse order and expects one XMP segment again. The second damages a fresh copy of a
// good split in one way per case and expects the join to change nothing.
std::string Packet(size_t descriptionSize) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
         "<rdf:li xml:lang=\"x-default\">Harbour</rdf:li></rdf:Alt></dc:title><dc:description><rdf:Alt>"
         "<rdf:li xml:lang=\"x-default\">" +
         std::string(descriptionSize, 'a') +
         "</rdf:li></rdf:Alt></dc:description></rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Gives the text of the first XMP segment only, and an empty string when the list has none.
std::string XmpText(const std::vector<RawSegment>& segments) {
  for (const RawSegment& segment : segments)
    if (KindOfSegment(segment) == SegmentKind::kXmp) {
      const std::vector<uint8_t> payload = SegmentPayload(segment);
      return {payload.begin(), payload.end()};
    }
  return {};
}

TEST(JpegExtendedXmp, ALargePacketIsSplitIntoSegmentsAndJoinedBackWholeInAnyOrder) {
  EXPECT_EQ(JpegXmpSegments(Bytes(Packet(100))).size(), 1u) << "a packet that fits stays one segment";
  const std::vector<RawSegment> split = JpegXmpSegments(Bytes(Packet(200000)));
  // 200000 bytes and the frame need four pieces, as three hold only 3 * 65458 = 196374.
  ASSERT_EQ(split.size(), 5u);  // the main packet and four pieces of at most 65458 bytes
  for (const RawSegment& segment : split) {
    EXPECT_EQ(segment.marker, 0xE1);
    // A JPEG length field counts its own two bytes, so at most 65535 - 2 = 65533 remain; a full
    // piece is 75 header bytes + 65458.
    EXPECT_LE(segment.bytes.size(), 65533u);
  }
  EXPECT_NE(XmpText(split).find("xmpNote:HasExtendedXMP=\""), std::string::npos);

  // The explicit length 6 keeps the two zero bytes, where a plain C string would end at the first.
  // This segment must survive the join.
  std::vector<RawSegment> read = {RawSegment{0xE1, Bytes(std::string("Exif\0\0", 6) + "II*")}};
  read.insert(read.end(), split.rbegin(), split.rend());  // pieces last first, the main packet after them
  JoinExtendedXmp(read);
  ASSERT_EQ(read.size(), 2u) << "the pieces are not gone";
  const std::string joined = XmpText(read);
  EXPECT_EQ(joined.find("HasExtendedXMP"), std::string::npos);
  EXPECT_NE(joined.find("<rdf:li xml:lang=\"x-default\">Harbour</rdf:li>"), std::string::npos);
  EXPECT_NE(joined.find(std::string(200000, 'a')), std::string::npos);
  // Written again, the joined packet splits and joins to the same.
  std::vector<RawSegment> again = JpegXmpSegments(Bytes(joined));
  JoinExtendedXmp(again);
  const std::string rejoined = XmpText(again);
  // Compared as a bool so that a mismatch prints two sizes, not two texts of 200000 characters.
  EXPECT_TRUE(rejoined == joined) << rejoined.size() << " bytes against " << joined.size();
}

TEST(JpegExtendedXmp, DamagedOrForeignPiecesLeaveTheSegmentsAsTheyWere) {
  const std::vector<RawSegment> split = JpegXmpSegments(Bytes(Packet(150000)));
  // The damages below index segments 0 to 3, so a shorter split must stop the test here.
  ASSERT_EQ(split.size(), 4u);
  // Offsets within a piece: 35 bytes of signature, 32 of digest, then the whole length and the
  // piece's offset, four big-endian bytes each.
  constexpr size_t kGuid = 35, kLength = 35 + 32, kOffset = 35 + 32 + 4;
  const std::vector<std::pair<const char*, std::function<void(std::vector<RawSegment>&)>>> damages = {
      {"a piece missing", [](std::vector<RawSegment>& s) { s.erase(s.begin() + 2); }},
      {"a piece of another digest", [](std::vector<RawSegment>& s) { s[2].bytes[kGuid] ^= 1; }},
      {"a piece's whole length differs", [](std::vector<RawSegment>& s) { s[3].bytes[kLength + 3] ^= 1; }},
      {"a piece beyond the whole length", [](std::vector<RawSegment>& s) { s[3].bytes[kOffset] = 0x7F; }},
      {"a huge whole length", [](std::vector<RawSegment>& s) {
         // Every piece gets the same false length, so they still agree with one another and only
         // the size itself, over 4 billion, is wrong.
         for (size_t i = 1; i < s.size(); ++i) s[i].bytes[kLength] = 0xFF;
       }},
      {"a piece cut to its header", [](std::vector<RawSegment>& s) { s[1].bytes.resize(kOffset + 4); }},
      {"the pointer outside a description's start tag", [](std::vector<RawSegment>& s) {
         std::string main = XmpText(s);
         main.replace(main.find("<rdf:Description rdf:about=\"\" "), 31, "<rdf:Description rdf:about=\"\"><x:y ");
         s[0] = MakeXmpSegment(reinterpret_cast<const uint8_t*>(main.data()), main.size());
       }},
      {"no digest in the main packet", [](std::vector<RawSegment>& s) {
         s[0] = MakeXmpSegment(reinterpret_cast<const uint8_t*>("<x:xmpmeta HasExtendedXMP=\"12\"/>"), 32);
       }},
  };
  for (const auto& [what, damage] : damages) {
    SCOPED_TRACE(what);
    std::vector<RawSegment> segments = split;
    damage(segments);
    // Taken after the damage, since the join must keep the damaged list, not restore the good one.
    const std::vector<RawSegment> before = segments;
    JoinExtendedXmp(segments);
    EXPECT_EQ(segments, before);
  }
}

}  // namespace jpeg_extended_xmp

/*
 * Carries a long XMP packet into the several APP1 segments a JPEG needs for it, and back.
 * JpegXmpSegments hashes the unwrapped packet, names the digest in a small main packet and cuts
 * the same text into pieces that bear the digest. JoinExtendedXmp reads the digest from the first
 * XMP segment, lays the pieces bearing it out by offset, takes the pointer out of the main packet
 * and inserts what the extension's rdf:RDF holds.
 */
#include "imaging/JpegExtendedXmp.h"

// Crypto++ offers the CryptoPP::Weak names used below only when this is defined before its header.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/md5.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "imaging/MetadataSegments.h"

namespace {

constexpr char kExtensionSignature[] = "http://ns.adobe.com/xmp/extension/";  // with its zero: 35 bytes
constexpr size_t kGuidSize = 32;
constexpr size_t kExtensionHeader = sizeof kExtensionSignature + kGuidSize + 8;
// 65533 is the largest segment length, 65535, less the two bytes of the length field itself. The
// header takes 35 + 32 + 8 = 75 of them, so a piece holds up to 65458 bytes of text.
constexpr size_t kExtensionPiece = 65533 - kExtensionHeader;
constexpr std::string_view kProperty = "HasExtendedXMP";

// Each digest byte gives two upper-case digits, high half first, so 16 bytes become the kGuidSize
// characters that the packet and the pieces carry.
std::string Md5Guid(std::string_view bytes) {
  CryptoPP::Weak::MD5 md5;
  CryptoPP::byte digest[CryptoPP::Weak::MD5::DIGESTSIZE];
  md5.CalculateDigest(digest, reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
  static const char kHex[] = "0123456789ABCDEF";
  std::string guid;
  for (CryptoPP::byte b : digest) guid += kHex[b >> 4], guid += kHex[b & 15];
  return guid;
}

void PutBe32(std::vector<uint8_t>& out, size_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

uint32_t Be32(const uint8_t* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }

// The x:xmpmeta element of a packet (the extended part carries no packet wrapper); an rdf:RDF alone gets one.
std::string WithoutWrapper(const std::string& packet) {
  const size_t meta = packet.find("<x:xmpmeta"), metaEnd = packet.rfind("</x:xmpmeta>");
  if (meta != std::string::npos && metaEnd != std::string::npos && metaEnd > meta)
    return packet.substr(meta, metaEnd + 12 - meta);
  const size_t rdf = packet.find("<rdf:RDF"), rdfEnd = packet.rfind("</rdf:RDF>");
  if (rdf != std::string::npos && rdfEnd != std::string::npos && rdfEnd > rdf)
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">" + packet.substr(rdf, rdfEnd + 10 - rdf) + "</x:xmpmeta>";
  return packet;
}

// The cast is needed because isalnum is undefined for negative values, which UTF-8 bytes become
// where char is signed.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '_' || c == '-' || c == '.'; }

// The 32 hexadecimal digits the main packet gives as the extension's digest, and the property's place.
bool FindGuid(const std::string& packet, std::string& guid, size_t& at) {
  at = packet.find(kProperty);
  if (at == std::string::npos) return false;
  size_t value = at + kProperty.size();
  while (value < packet.size() && (packet[value] == ' ' || packet[value] == '=' || packet[value] == '\t' ||
                                   packet[value] == '\n' || packet[value] == '\r'))
    ++value;
  // A quote opens the attribute form and '>' ends the start tag of the element form; in both, the
  // digits begin at the next character.
  if (value >= packet.size() || (packet[value] != '"' && packet[value] != '\'' && packet[value] != '>')) return false;
  guid = packet.substr(value + 1, kGuidSize);
  return guid.size() == kGuidSize &&
         std::all_of(guid.begin(), guid.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The main packet without its pointer to the extension: the rdf:Description that held only the pointer goes
// whole, else just the attribute or the property element.
bool RemovePointer(std::string& packet, size_t at) {
  // The search found the bare name. Stepping back over name characters takes in the prefix, so the
  // property goes whole whatever prefix the file declares.
  size_t name = at;
  while (name > 0 && IsNameChar(packet[name - 1])) --name;
  if (name == 0) return false;
  const std::string qualified = packet.substr(name, at + kProperty.size() - name);
  if (packet[name - 1] == '<') {
    const std::string close = "</" + qualified + ">";
    const size_t end = packet.find(close, at);
    if (end == std::string::npos) return false;
    packet.erase(name - 1, end + close.size() - (name - 1));
    return true;
  }
  // The attribute must stand in the start tag of an rdf:Description.
  const size_t open = packet.rfind("<rdf:Description", name), tagEnd = packet.find('>', at);
  // A '>' between the tag's opening and the name means that tag has already closed and the name is
  // no attribute of it.
  if (open == std::string::npos || tagEnd == std::string::npos || packet.find('>', open) < name) return false;
  const size_t quote = packet.find_first_of("\"'", at);
  if (quote == std::string::npos) return false;
  const size_t quoteEnd = packet.find(packet[quote], quote + 1);
  if (quoteEnd == std::string::npos || quoteEnd > tagEnd) return false;
  // Any attribute but rdf:about and name space declarations describes something and keeps the element.
  bool onlyPointer = packet[tagEnd - 1] == '/';
  // Starts behind the 16 characters of "<rdf:Description" and jumps past the closing quote of each
  // value, so an '=' inside a value is not taken for another attribute. Without a self-closing tag
  // the element may have content, and the loop does not run.
  for (size_t p = open + 16; onlyPointer && p < tagEnd;) {
    const size_t equals = packet.find('=', p);
    if (equals == std::string::npos || equals > tagEnd) break;
    size_t start = equals;
    while (start > p && (packet[start - 1] == ' ' || packet[start - 1] == '\t' || packet[start - 1] == '\n')) --start;
    size_t first = start;
    while (first > p && IsNameChar(packet[first - 1])) --first;
    const std::string attribute = packet.substr(first, start - first);
    onlyPointer = attribute == "rdf:about" || attribute.rfind("xmlns:", 0) == 0 || attribute == qualified;
    const size_t q = packet.find_first_of("\"'", equals);
    const size_t qEnd = q == std::string::npos ? q : packet.find(packet[q], q + 1);
    if (qEnd == std::string::npos) return false;
    p = qEnd + 1;
  }
  // The attribute alone is erased with the one character before it, the white space that set it
  // apart.
  if (onlyPointer) packet.erase(open, tagEnd + 1 - open);
  else packet.erase(name - 1, quoteEnd + 1 - (name - 1));
  return true;
}

// What the rdf:RDF element of the extension holds, put into the main packet's.
bool Merge(std::string& main, const std::string& extension) {
  const size_t rdf = extension.find("<rdf:RDF"), rdfEnd = extension.rfind("</rdf:RDF>");
  if (rdf == std::string::npos || rdfEnd == std::string::npos) return false;
  const size_t inner = extension.find('>', rdf);
  if (inner == std::string::npos || inner > rdfEnd) return false;
  const size_t into = main.rfind("</rdf:RDF>");
  if (into == std::string::npos) return false;
  main.insert(into, extension, inner + 1, rdfEnd - inner - 1);
  return true;
}

bool IsExtension(const RawSegment& segment) {
  // More than the 75 header bytes are required, so the digest and both numbers can be read from an
  // accepted segment without further checks, and it brings at least one byte of text.
  return segment.marker == 0xE1 && segment.bytes.size() > kExtensionHeader &&
         std::memcmp(segment.bytes.data(), kExtensionSignature, sizeof kExtensionSignature) == 0;
}

}  // namespace

std::vector<RawSegment> JpegXmpSegments(const std::vector<uint8_t>& packet) {
  if (packet.size() <= kJpegXmpPacketMax) return {MakeXmpSegment(packet.data(), packet.size())};
  const std::string extended = WithoutWrapper(std::string(packet.begin(), packet.end()));
  // Taken after the wrapper is gone, because the digest must cover exactly the text the pieces
  // hold.
  const std::string guid = Md5Guid(extended);
  const std::string main =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" xmpNote:HasExtendedXMP=\"" +
      guid + "\"/></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
  // Nothing between the tags, so that a packet joined and split again comes out the same.
  std::vector<RawSegment> segments{MakeXmpSegment(reinterpret_cast<const uint8_t*>(main.data()), main.size())};
  // For 150000 bytes the pieces start at 0, 65458 and 130916, and the last one holds the remaining
  // 19084.
  for (size_t offset = 0; offset < extended.size(); offset += kExtensionPiece) {
    RawSegment piece{0xE1, std::vector<uint8_t>(kExtensionSignature, kExtensionSignature + sizeof kExtensionSignature)};
    piece.bytes.insert(piece.bytes.end(), guid.begin(), guid.end());
    PutBe32(piece.bytes, extended.size());
    PutBe32(piece.bytes, offset);
    const size_t size = std::min(kExtensionPiece, extended.size() - offset);
    piece.bytes.insert(piece.bytes.end(), extended.begin() + std::ptrdiff_t(offset),
                       extended.begin() + std::ptrdiff_t(offset + size));
    segments.push_back(std::move(piece));
  }
  return segments;
}

void JoinExtendedXmp(std::vector<RawSegment>& segments) {
  const auto main = std::find_if(segments.begin(), segments.end(),
                                 [](const RawSegment& s) { return KindOfSegment(s) == SegmentKind::kXmp; });
  if (main == segments.end()) return;
  const std::vector<uint8_t> payload = SegmentPayload(*main);
  std::string packet(payload.begin(), payload.end()), guid;
  size_t at = 0;
  if (!FindGuid(packet, guid, at)) return;
  auto ours = [&](const RawSegment& s) {
    return IsExtension(s) && std::memcmp(s.bytes.data() + sizeof kExtensionSignature, guid.data(), kGuidSize) == 0;
  };
  // The whole length, bounded by the bytes the pieces bring, and every byte of it covered by a piece.
  size_t length = 0, brought = 0;
  bool first = true, consistent = true;
  for (const RawSegment& s : segments) {
    if (!ours(s)) continue;
    const size_t whole = Be32(s.bytes.data() + sizeof kExtensionSignature + kGuidSize);
    consistent = consistent && (first || whole == length);
    length = whole, first = false;
    brought += s.bytes.size() - kExtensionHeader;
  }
  // The stated length comes from the file, so it is held against the bytes really brought before
  // anything is allocated: a few small pieces claiming 4 GB end here.
  if (first || !consistent || length == 0 || length > brought) return;
  std::string extension(length, '\0');
  std::vector<bool> covered(length, false);
  for (const RawSegment& s : segments) {
    if (!ours(s)) continue;
    const size_t offset = Be32(s.bytes.data() + sizeof kExtensionSignature + kGuidSize + 4);
    const size_t size = s.bytes.size() - kExtensionHeader;
    // Subtracting avoids the overflow that offset + size could have with a 32-bit size_t; the
    // first test keeps the subtraction from wrapping.
    if (offset > length || size > length - offset) return;
    std::memcpy(extension.data() + offset, s.bytes.data() + kExtensionHeader, size);
    std::fill(covered.begin() + std::ptrdiff_t(offset), covered.begin() + std::ptrdiff_t(offset + size), true);
  }
  // Repeated pieces can bring enough bytes and still leave a gap: with a length of 100, two pieces
  // of 50 at offset 0 pass the earlier test but leave bytes 50 to 99 empty.
  if (std::find(covered.begin(), covered.end(), false) != covered.end()) return;
  // Both change only the local copy, so when either fails the segments remain as read.
  if (!RemovePointer(packet, at) || !Merge(packet, extension)) return;
  *main = MakeXmpSegment(reinterpret_cast<const uint8_t*>(packet.data()), packet.size());
  // Must follow the assignment, since erasing shifts the elements and invalidates `main`.
  segments.erase(std::remove_if(segments.begin(), segments.end(), ours), segments.end());
}

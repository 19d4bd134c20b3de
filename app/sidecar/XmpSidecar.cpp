#include "app/sidecar/XmpSidecar.h"

#include <memory>

#include "app/helpers/SidecarName.h"
#include "app/sidecar/QuietToolkitParse.h"
#include "engine/base/ArchiveTime.h"
#include "engine/base/DepositPath.h"
#include "engine/base/LastError.h"
#include "engine/base/WideString.h"
#include "engine/details/PictureTypes.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/tree/FolderTree.h"

namespace {
constexpr uint8_t kArchiveAttribute = 0x20;

// Lets the string be freed on every early return; unique_ptr skips the deleter for null, so a
// failed xmp_string_new needs no special case.
struct XmpStringDeleter {
  void operator()(XmpStringPtr s) const { xmp_string_free(s); }
};
using XmpString = std::unique_ptr<std::remove_pointer_t<XmpStringPtr>, XmpStringDeleter>;

// A folder of that name does not count as a deposit. `size` is written only on success, so callers
// set it to zero first.
bool IsDepositAt(ArchiveFileSystem& fs, const std::u16string& path, uint64_t* size = nullptr) {
  if (!fs.Exists(path, CDepositPath::kModeAbsolute)) return false;
  DirectoryEntrySet entries;
  if (!GetEntryByPath(fs.root.get(), path, entries) || entries.IsFolder()) return false;
  if (size) *size = entries.Size();
  return true;
}

}  // namespace

bool WriteXmpSidecar(ArchiveFileSystem& fs, std::u16string_view depositPath, XmpPtr xmp,
                     const XmpStandIns& standIns) {
  if (!xmp) return false;
  XmpString serialised(xmp_string_new());
  if (!serialised || !xmp_serialize_and_format(xmp, serialised.get(), XMP_SERIAL_USECOMPACTFORMAT, 0, "", "", 0))
    return false;
  std::string packet;
  if (!RestoreUnknownNamespaces(xmp_string_cstr(serialised.get()), standIns, packet)) return false;
  const std::u16string sidecar = MakeSidecarName(depositPath);
  DepositInfo info;
  info.path = sidecar;
  info.attributes = kArchiveAttribute;
  info.creation = info.lastWrite = info.lastAccess = ArchiveTimeNow();
  info.data = reinterpret_cast<const uint8_t*>(packet.data());
  info.size = packet.size();
  // Checked before ReplaceDeposit, so an empty packet cannot displace an existing sidecar.
  if (info.size == 0) return false;
  // ReplaceDeposit writes the new chain first and lets the old one go only after that succeeded.
  if (!fs.ReplaceDeposit(sidecar, info)) return false;
  if (!fs.SetItemDetail(sidecar, info)) return false;
  std::vector<uint8_t> back;
  // Reads the stored sidecar back; only its length is compared, not its content.
  return fs.ReadDeposit(sidecar, back) == info.size;
}

bool ReadXmpSidecarPacket(ArchiveFileSystem& fs, std::u16string_view depositPath, std::string& packet,
                          XmpPacketRefusal* refusal) {
  if (refusal) *refusal = XmpPacketRefusal::kNone;
  packet.clear();
  const std::u16string sidecar = MakeSidecarName(depositPath);
  uint64_t size = 0;
  // A missing or empty sidecar is success with an empty packet, which ReadXmpSidecar takes as
  // nothing to parse.
  if (!IsDepositAt(fs, sidecar, &size) || size == 0) return true;
  // A sidecar too large to parse is not read into memory either.
  if (size > XmpPacketBounds().maxBytes) {
    if (refusal) *refusal = XmpPacketRefusal::kTooLarge;
    return false;
  }
  packet.resize(size);
  // A short read counts as failure, and the partly filled buffer is cleared so that no caller sees
  // half a packet. `refusal` stays kNone, which tells this failure from a sidecar over the size
  // limit.
  if (fs.ReadDepositAt(sidecar, reinterpret_cast<uint8_t*>(packet.data()), size, 0) != size) {
    packet.clear();
    return false;
  }
  return true;
}

bool XmpSidecarSize(ArchiveFileSystem& fs, std::u16string_view depositPath, uint64_t& size) {
  size = 0;
  return IsDepositAt(fs, MakeSidecarName(depositPath), &size);
}

bool ReadXmpSidecar(ArchiveFileSystem& fs, std::u16string_view depositPath, XmpPtr xmp, XmpPacketRefusal* refusal,
                    XmpStandIns* standIns) {
  // Both outputs are reset before the first return, so they hold nothing stale when the object is
  // null or the read fails.
  if (refusal) *refusal = XmpPacketRefusal::kNone;
  if (standIns) standIns->clear();
  if (!xmp) return false;
  std::string packet;
  if (!ReadXmpSidecarPacket(fs, depositPath, packet, refusal)) return false;
  return packet.empty() || ParseXmpPacket(xmp, packet, refusal, standIns);
}

std::string Utf8XmpPacket(std::string_view packet) {
  if (packet.size() < 2) return std::string(packet);
  // Reads past the end give 0xFF, so the tests below can look at a third byte in a two-byte
  // packet.
  const auto byte = [&](size_t i) { return i < packet.size() ? uint8_t(packet[i]) : uint8_t(0xFF); };
  bool bigEndian = false;
  size_t from = 0;
  if (byte(0) == 0xFF && byte(1) == 0xFE) {
    from = 2;
  } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
    bigEndian = true;
    from = 2;
  } else if (byte(0) == '<' && byte(1) == 0 && byte(2) != 0) {
  } else if (byte(0) == 0 && byte(1) == '<' && byte(2) == 0) {
    bigEndian = true;
  } else {
    return std::string(packet);
  }
  // The byte order mark is left out, and an odd last byte is dropped: FF FE 3C 00 41 leaves three
  // bytes after the mark and gives one unit.
  std::u16string units((packet.size() - from) / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const uint8_t first = byte(from + 2 * i), second = byte(from + 2 * i + 1);
    // The bytes 3C 00 in little-endian order and 00 3C in big-endian order both become 0x003C,
    // '<'.
    units[i] = char16_t(bigEndian ? first << 8 | second : second << 8 | first);
  }
  return Utf16ToUtf8(units);
}

bool ParseXmpPacket(XmpPtr xmp, std::string_view packet, XmpPacketRefusal* refusal, XmpStandIns* standIns) {
  if (standIns) standIns->clear();
  // `declared` holds views into this string, so it must stay alive and unchanged until
  // ReplaceUnknownNamespaces has run.
  const std::string utf8 = Utf8XmpPacket(packet);
  std::vector<std::string_view> declared;
  XmpPacketRefusal bounds = CheckXmpPacketBounds(utf8, XmpPacketBounds(), &declared);
  std::string text;
  XmpStandIns replaced;
  if (bounds == XmpPacketRefusal::kNone && !ReplaceUnknownNamespaces(utf8, declared, text, replaced))
    bounds = XmpPacketRefusal::kTooManyNamespaces;
  // Set before the toolkit runs: false with kNone here means the packet kept within the bounds but
  // the toolkit could not parse it.
  if (refusal) *refusal = bounds;
  if (bounds != XmpPacketRefusal::kNone) return false;
  // The toolkit takes an rdf:RDF without its x:xmpmeta for an empty packet; other programs write such files.
  if (text.find("xmpmeta") == std::string_view::npos && text.find("rdf:RDF") != std::string_view::npos)
    text = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>" + text + "</x:xmpmeta>";
  // A named object, so that it lives through xmp_parse; a temporary would be gone before the call.
  const CQuietToolkitParse quiet;
  if (!xmp_parse(xmp, text.data(), text.size())) return false;
  if (standIns) *standIns = std::move(replaced);
  return true;
}

std::vector<std::u16string> DepositsSharingSidecar(ArchiveFileSystem& fs, std::u16string_view depositPath) {
  std::vector<std::u16string> out;
  const size_t slash = depositPath.rfind(u'\\');
  // For "a\b.jpg" the folder is "a\" and the name "b.jpg". Without a separator the folder is empty
  // and the root is listed, but child paths are still built without a leading "\", in the same
  // form as `depositPath`.
  const std::u16string folder(depositPath.substr(0, slash == std::u16string_view::npos ? 0 : slash + 1));
  const std::u16string_view name = depositPath.substr(folder.size());
  const std::u16string folderPath = folder.empty() ? u"\\" : folder;
  const std::u16string sidecar = MakeSidecarName(depositPath);
  EntryMap children;
  if (!fs.FolderExists(folderPath) || !ListChildren(fs.root.get(), folderPath, children)) return out;
  for (const auto& [key, entries] : children) {
    const std::u16string child = folder + entries.Name();
    // Leaves out folders, the deposit itself and the sidecar, which is no deposit that it
    // describes.
    if (entries.IsFolder() || CompareNoCase(entries.Name(), name) == 0 || CompareNoCase(child, sidecar) == 0) continue;
    if (CompareNoCase(MakeSidecarName(child), sidecar) == 0) out.push_back(child);
  }
  return out;
}

// Relies on MakeSidecarName giving the same name for the sidecar's own path as for the deposits it
// belongs to.
std::u16string DepositOfSidecar(ArchiveFileSystem& fs, std::u16string_view sidecarPath) {
  const std::vector<std::u16string> described = DepositsSharingSidecar(fs, sidecarPath);
  for (const std::u16string& path : described)
    if (ImageTypeFromExtension(path) != 0) return path;
  return described.empty() ? std::u16string() : described.front();
}

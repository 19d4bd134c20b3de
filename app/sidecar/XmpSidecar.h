#pragma once
// A deposit's XMP packet lives in a sidecar deposit beside it (MakeSidecarName), in Exempi's compact
// serialisation as UTF-8 without padding. The caller owns the XMP object and has called xmp_init().
#include <string>
#include <string_view>
#include <vector>

#include <exempi/xmp.h>

#include "app/sidecar/XmpNamespaceStandIns.h"
#include "app/sidecar/XmpPacketBounds.h"

class ArchiveFileSystem;

// Serialises the object and stores it as the sidecar, the namespaces the parse that made it replaced
// (`standIns`) restored. The new content is written before an existing sidecar is let go, so a failed write
// keeps the old one; false when the packet could not be made or any step of the store failed (the engine's
// last error says which).
bool WriteXmpSidecar(ArchiveFileSystem& fs, std::u16string_view depositPath, XmpPtr xmp,
                     const XmpStandIns& standIns = {});
// Parses the sidecar into the object. True when there is none, it is empty, or it parsed; false when it
// cannot be read, is not XMP or is refused by the packet bounds (`refusal`, when given, then says which).
bool ReadXmpSidecar(ArchiveFileSystem& fs, std::u16string_view depositPath, XmpPtr xmp,
                    XmpPacketRefusal* refusal = nullptr, XmpStandIns* standIns = nullptr);
// The sidecar's bytes, unparsed: empty when there is none; false when it cannot be read or is larger than the
// packet bounds allow (`refusal` then says so), and a sidecar too large is not read at all.
bool ReadXmpSidecarPacket(ArchiveFileSystem& fs, std::u16string_view depositPath, std::string& packet,
                          XmpPacketRefusal* refusal = nullptr);
// The size of the deposit's sidecar; false when it has none.
bool XmpSidecarSize(ArchiveFileSystem& fs, std::u16string_view depositPath, uint64_t& size);
// Parses a packet as ReadXmpSidecar does, also a bare rdf:RDF and UTF-16, after checking it against the packet
// bounds, with the namespaces the toolkit does not know replaced by stand-ins (`standIns` receives them, for
// WriteXmpSidecar); false when it is not XMP or is refused (`refusal` says which bound). The toolkit's own
// diagnostics are not printed.
bool ParseXmpPacket(XmpPtr xmp, std::string_view packet, XmpPacketRefusal* refusal = nullptr,
                    XmpStandIns* standIns = nullptr);
// The packet in UTF-8: a UTF-16 one (by its byte order mark, or by a '<' in either byte of the first unit) is
// converted, any other returned as it is.
std::string Utf8XmpPacket(std::string_view packet);
// The other deposits of the folder whose sidecar is this one's (same name, other extension), which an edit of
// this one's properties would change too: the caller warns when there are any.
std::vector<std::u16string> DepositsSharingSidecar(ArchiveFileSystem& fs, std::u16string_view depositPath);
// The deposit a sidecar describes: the first picture among the deposits whose sidecar it is, else the first of
// them; empty when there is none.
std::u16string DepositOfSidecar(ArchiveFileSystem& fs, std::u16string_view sidecarPath);

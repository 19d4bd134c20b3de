// Sidecar packets as the pane and Find XMP read them: the bounds first, then the toolkit's parse, then the
// packet written back as the pane writes it, its own namespaces restored.
#include <exempi/xmp.h>

#include <string>
#include <string_view>

#include "app/sidecar/XmpSidecar.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {
FuzzInput Bytes(std::string_view text) { return FuzzInput(text.begin(), text.end()); }
}  // namespace

std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>&)
{
    // The elements opened in head are closed by tail, so properties placed between the two make a
    // complete packet.
    const std::string head =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
        " xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' xmlns:xmpRights='http://ns.adobe.com/xap/1.0/rights/'"
        " photoshop:City='Bern'>";
    const std::string tail = "</rdf:Description></rdf:RDF></x:xmpmeta>";
    std::string nested;
    // Three hundred elements open and none closes, which makes the seed deep as well as malformed.
    for (int i = 0; i < 300; ++i) nested += "<a>";
    // The last seed binds the prefix q twice, the inner binding hiding the outer one, so looking
    // up a namespace by prefix alone would confuse them.
    return {
        Bytes(head + "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T</rdf:li></rdf:Alt></dc:title>" + tail),
        Bytes(head + "<dc:subject><rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag></dc:subject>"
                     "<xmpRights:Owner><rdf:Bag><rdf:li>Ann</rdf:li></rdf:Bag></xmpRights:Owner>" + tail),
        Bytes("<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description/></rdf:RDF>"),
        Bytes("<!DOCTYPE x [<!ENTITY a 'b'>]>" + head + tail),
        Bytes(nested),
        Bytes(head + "<q:a xmlns:q='http://example.com/q/' q:b='v'><q:c xmlns:q='urn:x-stand-in-namespace:0/'>w</q:c></q:a>" +
              tail),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The toolkit must be initialised before its other calls. The static does this once, on the
    // first input, and keeps the result for later ones.
    static const bool ready = xmp_init();
    if (!ready) return 0;
    XmpPtr xmp = xmp_new_empty();
    XmpStandIns standIns;
    // The parse and the restore below must share one standIns object, and it is new for each
    // input.
    if (ParseXmpPacket(xmp, std::string_view(reinterpret_cast<const char*>(data), size), nullptr, &standIns)) {
        XmpStringPtr packet = xmp_string_new();
        if (xmp_serialize_and_format(xmp, packet, XMP_SERIAL_USECOMPACTFORMAT, 0, "", "", 0)) {
            std::string restored;
            RestoreUnknownNamespaces(xmp_string_cstr(packet), standIns, restored);
        }
        // The string is freed whether or not serializing worked, and xmp also after a refused
        // parse, so a long run does not pile up memory.
        xmp_string_free(packet);
    }
    xmp_free(xmp);
    return 0;
}

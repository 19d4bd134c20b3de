// The packet bounds' check and the XMP toolkit's parse of hostile sidecars: each form just past its bound
// (refused by the check) and just within it (the worst the toolkit is handed), and the 60,000 x:
// properties. Prints one row per packet: bytes, the check's answer, its time and the parse's time.
//   xmp_bounds_bench [--repeat-namespaces N]
// --repeat-namespaces parses N packets that each bind one prefix to the bound's number of new namespaces,
// and prints the first and last parse: the toolkit's prefix table is process-wide and keeps them all.
//   xmp_bounds_bench --sidecars DIR
// --sidecars times the toolkit's parse of every ".xmp" below DIR alone, the bounds check, and the parse as the
// program makes it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <exempi/xmp.h>

#include "app/sidecar/XmpSidecar.h"
#include "bench/BenchClock.h"

namespace {
// Default-constructed bounds from which most rows in main take their sizes, so those rows move
// along when a bound changes. Rows with literal counts, such as 60000 or 8000, keep their size.
const XmpPacketBounds kBounds;

// Wraps `description` in x:xmpmeta, RDF and a single Description. `bindings` goes verbatim into
// the Description's start tag, so it must be empty or begin with a blank, and nothing is escaped.
// With rdfPrefix "r" the tags become r:RDF and r:Description, which leaves the prefix "rdf" free
// to be bound to some other namespace.
std::string Described(const std::string& rdfPrefix, const std::string& bindings, const std::string& description) {
  const std::string r = rdfPrefix + ":";
  return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><" + r + "RDF xmlns:" + rdfPrefix +
         "='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><" + r + "Description " + r + "about=''" + bindings + ">" +
         description + "</" + r + "Description></" + r + "RDF></x:xmpmeta>";
}

// `piece` receives the zero-based index, which callers use to make names or namespaces distinct; a
// count of 0 gives an empty string.
std::string Each(size_t count, const std::function<std::string(size_t)>& piece) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += piece(i);
  return out;
}

std::string Element(const std::string& name) { return "<" + name + ">v</" + name + ">"; }

const char* Answer(XmpPacketRefusal refusal) {
  switch (refusal) {
    case XmpPacketRefusal::kNone: return "read";
    case XmpPacketRefusal::kTooLarge: return "refused: size";
    case XmpPacketRefusal::kTooDeep: return "refused: depth";
    case XmpPacketRefusal::kTooManyProperties: return "refused: properties";
    case XmpPacketRefusal::kDocumentType: return "refused: doctype";
    case XmpPacketRefusal::kTooManyNamespaces: return "refused: namespaces";
    case XmpPacketRefusal::kTooManyTextPieces: return "refused: text pieces";
    case XmpPacketRefusal::kTooManyItems: return "refused: items";
    case XmpPacketRefusal::kNotUtf8: return "refused: encoding";
  }
  // Only a value outside the enumerators gets here. Without a default case a compiler can warn
  // when a new refusal has no text yet.
  return "?";
}

// The bounds are checked once alone for the answer and its time, and again as part of
// ParseXmpPacket, so the total column includes a check. The total also covers creating the XmpPtr
// but not freeing it.
void Row(const char* name, const std::string& packet) {
  auto start = bench::Clock::now();
  const XmpPacketRefusal refusal = CheckXmpPacketBounds(packet);
  const double check = bench::Seconds(start);
  start = bench::Clock::now();
  XmpPtr xmp = xmp_new_empty();
  const bool parsed = ParseXmpPacket(xmp, packet);
  const double total = bench::Seconds(start);
  xmp_free(xmp);
  // The last column speaks up only when the check let the packet through and the parse still
  // failed; for a refused packet the answer column already gives the reason.
  std::printf("%-44s %10zu  %-22s %8.3f %8.3f %s\n", name, packet.size(), Answer(refusal), check, total,
              parsed ? "" : (refusal == XmpPacketRefusal::kNone ? "(not XMP)" : ""));
}

void RepeatNamespaces(int packets) {
  for (int n = 0; n < packets; ++n) {
    // Both n and i go into the namespace, so no two packets share one. The packet itself binds x
    // and rdf, and the 2 taken off makes room for them.
    const std::string packet = Described("rdf", "", Each(kBounds.maxNamespaces - 2, [n](size_t i) {
      return "<q:p xmlns:q='http://example.com/" + std::to_string(n) + "/" + std::to_string(i) + "/'>v</q:p>";
    }));
    const auto start = bench::Clock::now();
    XmpPtr xmp = xmp_new_empty();
    ParseXmpPacket(xmp, packet);
    xmp_free(xmp);
    // Unlike in Row, the time is taken after xmp_free and so includes it. With a count of 1 the
    // first packet is also the last and one line is printed.
    if (n == 0 || n == packets - 1) std::printf("packet %d of %d: %.3f s\n", n + 1, packets, bench::Seconds(start));
  }
}
// The sidecars below `dir`, each parsed by the toolkit alone and then as the program parses it (checked,
// its unknown namespaces replaced): the cost of what happens before the toolkit's parse.
int ParseSidecars(const char* dir) {
  // The sidecars are read into memory before a clock starts, so the timings contain no disk
  // access.
  std::vector<std::string> packets;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error)) {
    // The comparison is exact, so a file ending in ".XMP" is not picked up.
    if (entry.path().extension() != ".xmp") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    packets.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (error || packets.empty()) return std::fprintf(stderr, "xmp_bounds_bench: no sidecars below %s\n", dir), 1;
  const auto each = [&](const char* name, const std::function<void(const std::string&)>& parse) {
    const auto start = bench::Clock::now();
    for (const std::string& packet : packets) parse(packet);
    std::printf("%-24s %zu sidecars %8.3f s\n", name, packets.size(), bench::Seconds(start));
  };
  // The first round leaves its prefixes in the toolkit's process-wide table, so the second one
  // measures the same sidecars against a table that already knows them.
  for (int round = 0; round < 2; ++round) {
    each("toolkit alone", [](const std::string& packet) {
      XmpPtr xmp = xmp_new_empty();
      // The result is ignored: a sidecar the toolkit rejects still counts with the time it took.
      xmp_parse(xmp, packet.data(), packet.size());
      xmp_free(xmp);
    });
    each("bounds check", [](const std::string& packet) { CheckXmpPacketBounds(packet); });
    each("as the program parses", [](const std::string& packet) {
      XmpPtr xmp = xmp_new_empty();
      ParseXmpPacket(xmp, packet);
      xmp_free(xmp);
    });
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  // The toolkit has to be initialised before the first XmpPtr is made, whichever mode runs.
  if (!xmp_init()) return 1;
  if (argc == 3 && std::strcmp(argv[1], "--repeat-namespaces") == 0) {
    // Text that is not a number becomes 0, which runs no packets and prints nothing.
    RepeatNamespaces(std::atoi(argv[2]));
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--sidecars") == 0) return ParseSidecars(argv[2]);
  // Rebinds x on the Description, so x: properties inside it belong to an ordinary namespace and
  // not to the wrapper's adobe:ns:meta/.
  const std::string own = " xmlns:x='http://example.com/x/' xmlns:q='http://example.com/q/'";
  // Numbers the members from 1, as rdf:_1, rdf:_2 and so on, inside one container below
  // dc:subject.
  const auto items = [](const char* container, size_t count) {
    return Described("rdf", " xmlns:dc='http://purl.org/dc/elements/1.1/'",
                     std::string("<dc:subject><rdf:") + container + ">" +
                         Each(count, [](size_t i) { return Element("rdf:_" + std::to_string(i + 1)); }) +
                         "</rdf:" + container + "></dc:subject>");
  };
  // The index makes each name distinct: properties("x:P", 3) gives x:P0, x:P1 and x:P2, all
  // children of the same parent.
  const auto properties = [&](const std::string& prefix, size_t count) {
    return Each(count, [&](size_t i) { return Element(prefix + std::to_string(i)); });
  };
  // Every element binds the same prefix q again, each time to another namespace, so the number of
  // prefixes stays at one while the namespaces grow.
  const auto namespaces = [](size_t count) {
    return Each(count, [](size_t i) { return "<q:p xmlns:q='http://example.com/" + std::to_string(i) + "/'>v</q:p>"; });
  };
  const size_t p = kBounds.maxPropertiesPerParent, pieces = kBounds.maxTextPieces;
  std::printf("%-44s %10s  %-22s %8s %8s\n", "packet", "bytes", "answer", "check s", "total s");
  Row("60,000 x: properties, x its own namespace", Described("rdf", own, properties("x:P", 60000)));
  Row("x: properties within the bound", Described("rdf", own, properties("x:P", p - 1)));
  // Here rdf: is an ordinary namespace and r: carries the RDF meaning. A check that went by the
  // spelling of the prefix would take these properties for RDF syntax.
  Row("rdf: rebound, properties past the bound",
      Described("r", " xmlns:rdf='http://example.com/r/'", properties("rdf:p", p + 1)));
  Row("rdf: rebound, properties within the bound",
      Described("r", " xmlns:rdf='http://example.com/r/'", properties("rdf:p", p - 1)));
  // The names sit in the start tag of one empty element, so this packet grows by attributes and
  // not by child elements.
  Row("xml: attributes past the bound",
      Described("rdf", "", "<rdf:li" + Each(p + 1, [](size_t i) { return " xml:a" + std::to_string(i) + "='v'"; }) + "/>"));
  // The prefix merely begins with "xmlns"; its elements are properties and not namespace
  // declarations.
  Row("xmlnsq: properties past the bound",
      Described("rdf", " xmlns:xmlnsq='http://example.com/n/'", properties("xmlnsq:p", p + 1)));
  Row("rdf:_N outside a container, past the bound", Described("rdf", "", Each(p + 1, [](size_t i) {
        return Element("rdf:_" + std::to_string(i + 1));
      })));
  Row("rdf:_N outside a container, within the bound", Described("rdf", "", Each(p - 1, [](size_t i) {
        return Element("rdf:_" + std::to_string(i + 1));
      })));
  Row("rdf:_N in a bag, past the bound", items("Bag", kBounds.maxItems + 1));
  Row("rdf:_N in a bag, within the bound", items("Bag", kBounds.maxItems - 4));
  // The field names start again at x:f0 in each item, so no parent holds more than `fields` of
  // them. The two rows below differ only in the total: 300 x 400 = 120,000 fields against 100 x
  // 400 = 40,000.
  const auto structs = [&](size_t count, size_t fields) {
    return Described("rdf", own, "<x:s><rdf:Seq>" + Each(count, [&](size_t) {
      return "<rdf:li rdf:parseType='Resource'>" + properties("x:f", fields) + "</rdf:li>";
    }) + "</rdf:Seq></x:s>");
  };
  Row("structs of 400 fields, past the bound", structs(300, 400));
  Row("structs of 400 fields, within the bound", structs(100, 400));
  Row("one prefix, 8,000 namespaces", Described("rdf", "", namespaces(8000)));
  Row("one prefix, namespaces within the bound", Described("rdf", "", namespaces(kBounds.maxNamespaces - 2)));
  // The wrapping takes fewer than the 400 bytes left for it, so the packet ends just below 16 MiB.
  Row("line breaks, 16 MiB", Described("rdf", own, "<x:t>" + std::string((size_t(16) << 20) - 400, '\n') + "</x:t>"));
  Row("line breaks within the bound", Described("rdf", own, "<x:t>" + std::string(pieces - 1, '\n') + "</x:t>"));
  // Five bytes for each reference make 15,000,000 bytes, which is also below 16 MiB.
  Row("references, 3 million", Described("rdf", own, "<x:t>" + Each(3000000, [](size_t) { return "&amp;"; }) + "</x:t>"));
  Row("references within the bound", Described("rdf", own, "<x:t>" + Each(pieces - 1, [](size_t) { return "&amp;"; }) + "</x:t>"));
  // Described writes a single Description, so this packet is put together by hand. 520,000
  // elements of 31 bytes come to 16,120,000 bytes.
  Row("empty descriptions, past the bound", "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>" +
                                        Each(520000, [](size_t) { return "<rdf:Description rdf:about=''/>"; }) +
                                        "</rdf:RDF></x:xmpmeta>");
  // The parts share the bounds. The Description's children are p - maxNamespaces x: properties,
  // q:s, maxNamespaces - 10 q:p elements and x:t, together p - 8. Raising one part means lowering
  // another, or the row is no longer within the bounds.
  Row("every bound at once, within",
      Described("rdf", own, properties("x:P", p - kBounds.maxNamespaces) + "<q:s><rdf:Bag>" +
                                Each(kBounds.maxItems - 10, [](size_t) { return std::string("<rdf:li>k</rdf:li>"); }) +
                                "</rdf:Bag></q:s>" + namespaces(kBounds.maxNamespaces - 10) + "<x:t>" +
                                std::string(pieces - 100000, '\n') + std::string(size_t(12) << 20, 'a') + "</x:t>"));
  Row("empty descriptions within the bound",
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>" +
          Each(kBounds.maxItems - 2, [](size_t) { return "<rdf:Description rdf:about=''/>"; }) + "</rdf:RDF></x:xmpmeta>");
  // Printed once for the whole run, not per row. The answers are not compared with the row names
  // either, so the exit code says nothing about them.
  std::printf("peak %ld MiB\n", bench::PeakMiB());
  return 0;
}

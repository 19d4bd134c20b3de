#pragma once
// A sidecar as a raw developer writes it after 500 edits: a title and a history of 500 steps, each an array
// item with nine fields as attributes (4,500 properties over 500 parents, about 150 KB), in a namespace the XMP
// toolkit does not know.
#include <string>

inline constexpr char kEditHistoryTitle[] = "Harbour at dawn";

inline std::string EditHistorySidecar() {
  std::string steps;
  for (int i = 0; i < 500; ++i) {
    const std::string n = std::to_string(i);
    steps += "     <rdf:li darktable:num='" + n + "' darktable:operation='exposure' darktable:enabled='1'"
             " darktable:modversion='6' darktable:params='" + std::string(40, char('a' + i % 6)) + "'"
             " darktable:multi_name='step " + n + "' darktable:multi_priority='0' darktable:blendop_version='11'"
             " darktable:blendop_params='gz12eJxjYGBgkGAAgRNODGiAEV0AJ2iwh+CRyscOAMAbGQQ='/>\n";
  }
  return "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='XMP Core 4.4.0-Exiv2'>\n"
         " <rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
         "  <rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
         " xmlns:darktable='http://darktable.sf.net/' darktable:history_end='500'>\n"
         "   <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" + std::string(kEditHistoryTitle) +
         "</rdf:li></rdf:Alt></dc:title>\n"
         "   <darktable:history>\n    <rdf:Seq>\n" + steps + "    </rdf:Seq>\n   </darktable:history>\n"
         "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>\n";
}

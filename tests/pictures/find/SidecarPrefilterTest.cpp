// Find XMP leaves out the parse of a sidecar whose bytes cannot hold the find text: its hits must be those of
// parsing every sidecar, for packets whose texts the parse makes out of something else.
#include "FindFixture.h"

#include <algorithm>

#include "app/sidecar/XmpSidecar.h"
#include "pictures/find/SidecarPrefilter.h"
#include "pictures/find/XmpProperties.h"
#include "pictures/properties/XmpProperties.h"

namespace find_test {
namespace {

using Lines = std::vector<std::u16string>;

// A packet with attributes on its description and these elements inside it.
std::string AttributePacket(const std::string& attributes, const std::string& elements = {}) {
  std::string packet = Packet(elements);
  const std::string last = "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"";
  packet.insert(packet.find(last) + last.size(), " " + attributes);
  return packet;
}

std::string Utf16LePacket(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) bytes += std::string{c, '\0'};
  return bytes;
}

std::string Bag(const std::string& property, const std::string& first, const std::string& second) {
  return "<" + property + "><rdf:Bag><rdf:li>" + first + "</rdf:li><rdf:li>" + second + "</rdf:li></rdf:Bag></" +
         property + ">";
}

// Whether one of Find XMP's properties, read from the fully parsed packet, matches the text.
bool FullParseFinds(const std::string& packet, const std::u16string& text, const MatchOptions& options) {
  const CTextMatcher matcher(text, options);
  XmpPtr xmp = xmp_new_empty();
  bool found = false;
  if (ParseXmpPacket(xmp, packet))
    for (const XmpPropertyRef& property : kFindXmpProperties) {
      const std::u16string shown = GetXmpRowText(xmp, property.row);
      found = found || (!shown.empty() && matcher.Matches(shown));
    }
  xmp_free(xmp);
  return found;
}

struct Case {
  const char* name;
  std::string packet;
  const char16_t* text;
  bool hit;  // what the full parse finds
};

TEST_F(FindFixture, SidecarsThatCannotHoldTheTextGiveTheHitsOfTheFullParse) {
  const std::string summer = Packet(Title("x-default", "Summer at the beach") +
                                    "<photoshop:City>Z\u00fcrich</photoshop:City>");
  const Case cases[] = {
      {"plain", summer, u"beach", true},
      {"plain, absent", summer, u"harbour", false},
      {"case", summer, u"summer", false},
      {"non-ASCII", summer, u"Z\u00fcrich", true},
      {"non-ASCII, other case", summer, u"z\u00fcrich", false},
      {"not the default alternative", Packet(Title("de", "\u00dcber dem Meer")), u"\u00dcber", true},
      {"character reference", Packet(Title("x-default", "be&#97;ch")), u"beach", true},
      // The toolkit reads a reference of two hexadecimal digits in an element's text as a space.
      {"short hexadecimal reference", Packet(Title("x-default", "be&#x62;ch")), u"be ch", true},
      {"entity", Packet(Title("x-default", "Salt &amp; Pepper")), u"Salt & Pepper", true},
      {"markup entities", Packet("<photoshop:Source>&lt;b&gt;</photoshop:Source>"), u"<b>", true},
      {"CDATA", Packet("<photoshop:Source><![CDATA[be]]>ach</photoshop:Source>"), u"beach", true},
      {"comment inside", Packet("<photoshop:Source>be<!-- - -->ach</photoshop:Source>"), u"beach", true},
      {"instruction inside", Packet("<photoshop:Source>be<?cut here?>ach</photoshop:Source>"), u"beach", true},
      {"line break in an attribute", AttributePacket("photoshop:Credit=\"cofrix\nbench\""), u"cofrix bench", true},
      {"tab in an attribute", AttributePacket("photoshop:Credit=\"cofrix\tbench\""), u"cofrix bench", true},
      {"carriage return", Packet("<photoshop:Source>one\r\ntwo</photoshop:Source>"), u"one\ntwo", true},
      {"control character", Packet("<photoshop:Source>one\x01two</photoshop:Source>"), u"one two", true},
      {"Latin-1 byte", Packet("<photoshop:City>Z\xFCrich</photoshop:City>"), u"Z\u00fcrich", true},
      {"byte order mark", "\xEF\xBB\xBF" + Packet(Title("x-default", "beach")), u"beach", true},
      {"UTF-16", Utf16LePacket(Packet(Title("x-default", "beach"))), u"beach", true},
      {"bag items", Packet(Bag("dc:publisher", "Acme Press", "Beta Books")), u"Beta Books", true},
      // ";" separates wildcard alternatives: "*Press" or " Beta*", as in Find Deposit.
      {"across the items", Packet(Bag("dc:publisher", "Acme Press", "Beta Books")), u"Press; Beta", false},
      {"end of an item", Packet(Bag("dc:language", "rm", "de")), u"rm;", true},
      {"start of an item", Packet(Bag("dc:language", "rm", "de")), u" de", true},
      // Matched by characters, half of a pair is none.
      {"half of a surrogate pair", Packet("<photoshop:Source>\U0001F600</photoshop:Source>"), u"\xDE00", false},
      {"malformed, holding the text", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">beach<rdf:RDF", u"beach", false},
      {"malformed", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF", u"beach", false},
  };
  ASSERT_TRUE(fs_.CreateFolder(u"\\Cases\\"));
  for (size_t i = 0; i < std::size(cases); ++i)
    Add(u"\\Cases\\", Utf8ToUtf16("c" + std::to_string(i) + ".xmp"), cases[i].packet);

  for (const bool caseSensitive : {true, false}) {
    MatchOptions options;
    options.caseSensitive = caseSensitive;
    for (const Case& row : cases) {
      if (caseSensitive) { EXPECT_EQ(FullParseFinds(row.packet, row.text, options), row.hit) << row.name; }
      // Every case's text against every case's packet: the collector's hits are the full parse's (or the path's).
      const CTextMatcher matcher(row.text, options);
      Lines expected;
      for (size_t i = 0; i < std::size(cases); ++i) {
        const std::u16string path = Utf8ToUtf16("\\Cases\\c" + std::to_string(i) + ".xmp");
        if (matcher.Matches(path) || FullParseFinds(cases[i].packet, row.text, options)) expected.push_back(path);
      }
      FindQuery query;
      query.text = row.text;
      query.options = options;
      query.xmpProperties.fill(true);
      Lines found;
      for (const std::u16string& line : ShownLines(CollectXmpHits(fs_, query, cancel_)))
        if (line.starts_with(u"\\Cases\\")) found.push_back(line);
      std::sort(found.begin(), found.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(found, expected) << row.name << (caseSensitive ? ", with case" : ", without case");
    }
  }
}

// The packet of a sidecar as the program writes it is not parsed for a text it does not hold.
TEST(SidecarPrefilter, PlainPacketsWithoutTheTextAreNotParsed) {
  const std::string packet = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n" +
                             Packet(Title("x-default", "Summer at the beach") +
                                    "<photoshop:City>K\u00f6ln</photoshop:City>") +
                             "\n<?xpacket end=\"w\"?>\n";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(packet.data()), packet.size());
  MatchOptions withCase;
  withCase.caseSensitive = true;
  for (const char16_t* text : {u"harbour", u"summer", u"(a+)+$", u"Summer  at"})
    EXPECT_FALSE(CSidecarPrefilter(text, withCase).MayContain(bytes)) << Utf16ToUtf8(text);
  // The wildcard characters keep their meaning inside the properties too.
  for (const char16_t* text : {u"beach", u"Summer at", u"K\u00f6ln", u"*beach*.jpg;*report*.xmp", u"Sum?er"})
    EXPECT_TRUE(CSidecarPrefilter(text, withCase).MayContain(bytes)) << Utf16ToUtf8(text);
  const MatchOptions withoutCase;
  for (const char16_t* text : {u"HARBOUR", u"summer  at"})
    EXPECT_FALSE(CSidecarPrefilter(text, withoutCase).MayContain(bytes)) << Utf16ToUtf8(text);
  for (const char16_t* text : {u"SUMMER", u"sUmmer AT", u"k\u00d6ln"})
    EXPECT_TRUE(CSidecarPrefilter(text, withoutCase).MayContain(bytes)) << Utf16ToUtf8(text);
}

}  // namespace
}  // namespace find_test

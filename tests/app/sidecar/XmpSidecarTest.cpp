// Sidecars in a real archive in a temporary folder.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include <exempi/xmpconsts.h>

#include "app/sidecar/XmpSidecar.h"
#include "engine/base/LastError.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveLayout.h"
#include "tests/app/sidecar/EditHistorySidecar.h"

namespace {
// Owns one XMP object for a scope, so a test that leaves early through an ASSERT still frees it.
// Tests hand on ptr and do not copy the struct, since each copy would free the same object.
struct XmpObject {
  XmpPtr ptr = xmp_new_empty();
  ~XmpObject() { xmp_free(ptr); }
};

// Brackets the whole run: the toolkit is initialised once before the first test and shut down
// after the last, so its global state carries over from test to test.
struct XmpToolkit : ::testing::Environment {
  void SetUp() override { ASSERT_TRUE(xmp_init()); }
  void TearDown() override { xmp_terminate(); }
};
// The initialiser runs before main, which registers the environment before the tests start.
// GoogleTest takes ownership of the pointer and deletes it.
const auto* const kToolkit = ::testing::AddGlobalTestEnvironment(new XmpToolkit);

std::string Title(XmpPtr xmp) {
  XmpStringPtr value = xmp_string_new();
  XmpStringPtr lang = xmp_string_new();
  std::string out = xmp_get_localized_text(xmp, NS_DC, "title", "", "x-default", lang, value, nullptr)
                        ? xmp_string_cstr(value)
                        : "<none>";
  xmp_string_free(value);
  xmp_string_free(lang);
  return out;
}

void SetTitle(XmpPtr xmp, const std::string& title) {
  // A failed ASSERT returns from this helper only; the calling test is marked as failed but goes
  // on.
  ASSERT_TRUE(xmp_set_localized_text(xmp, NS_DC, "title", "", "x-default", title.c_str(), 0));
}

class XmpSidecarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/cofrix-sidecar-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(fs_.Create(Utf8ToUtf16(dir_ + "/s.cxa"), kDefaultArchiveSize));
    ASSERT_TRUE(fs_.CreateFolder(u"\\pics\\"));
    // a.jpg and a.png share the stem "a" and so the sidecar a.xmp, while b.jpg has its stem to
    // itself. Several tests rely on this.
    for (const char16_t* name : {u"a.jpg", u"a.png", u"b.jpg"}) Add(name, "picture");
  }
  void TearDown() override {
    // The archive file lies inside dir_, so it is closed before the folder is removed.
    fs_.Close();
    std::filesystem::remove_all(dir_);
  }
  // Stores text as a deposit in the pics folder. The name goes in alone, as the folder is
  // AddFile's second argument, and info.data points into the caller's text, which must stay alive
  // for the call.
  void Add(const std::u16string& name, std::string_view text) {
    DepositInfo info;
    info.path = name;
    info.data = reinterpret_cast<const uint8_t*>(text.data());
    info.size = text.size();
    info.attributes = 0x20;
    ASSERT_TRUE(fs_.AddFile(info, std::u16string_view(u"\\pics\\")));
  }
  std::string Deposit(const std::u16string& path) {
    std::vector<uint8_t> out;
    // The result is not looked at, so a test that needs the deposit to exist has to check the
    // returned string itself.
    fs_.ReadDeposit(path, out);
    return {out.begin(), out.end()};
  }

  std::string dir_;
  ArchiveFileSystem fs_;
};
}  // namespace

TEST_F(XmpSidecarTest, TitleSurvivesTheRoundTripInCompactFormWithoutPadding) {
  // The second title holds characters that take two, three and four bytes in UTF-8, plus the three
  // characters that XML markup uses, so both encoding and escaping have to survive the round trip.
  for (const std::string title : {"Holiday", "Gr\u00FC\u00DFe aus K\u00F6ln \u65E5\u672C \U0001F600 <&>"}) {
    XmpObject written;
    SetTitle(written.ptr, title);
    ASSERT_TRUE(WriteXmpSidecar(fs_, u"\\pics\\a.jpg", written.ptr));
    const std::string packet = Deposit(u"\\pics\\a.xmp");
    ASSERT_FALSE(packet.empty());
    EXPECT_NE(packet.find("dc:title"), std::string::npos);
    // The cast matters: isspace is undefined for a negative char, which a byte above 0x7F can be.
    EXPECT_FALSE(isspace(static_cast<unsigned char>(packet.back()))) << "padding left in";
    EXPECT_NE(static_cast<unsigned char>(packet[0]), 0xEF) << "byte-order mark";
    XmpObject read;
    ASSERT_TRUE(ReadXmpSidecar(fs_, u"\\pics\\a.jpg", read.ptr));
    EXPECT_EQ(Title(read.ptr), title);
  }
  // Both passes wrote the sidecar of a.jpg, so the folder must hold exactly one name with .xmp in
  // it.
  EntryMap children;
  ASSERT_TRUE(ListChildren(fs_.root.get(), u"\\pics\\", children));
  size_t sidecars = 0;
  for (const auto& [key, entries] : children) sidecars += entries.Name().find(u".xmp") != std::u16string::npos;
  EXPECT_EQ(sidecars, 1u);  // the second write replaced the first
}

TEST_F(XmpSidecarTest, ReadingLeavesTheObjectAloneWithoutASidecarAndRefusesText) {
  // A missing sidecar and an empty one both count as a successful read that changes nothing; only
  // content that is not XMP makes the read fail.
  const struct {
    const char* content;  // nullptr: no sidecar
    bool result;
  } cases[] = {{nullptr, true}, {"", true}, {"this is not XMP", false}};
  for (const auto& c : cases) {
    // Removes the sidecar of the case before. The result is ignored, since on the first pass there
    // is nothing to delete.
    fs_.DeleteDeposit(u"\\pics\\b.xmp");
    if (c.content) Add(u"b.xmp", c.content);
    XmpObject object;
    SetTitle(object.ptr, "kept");
    EXPECT_EQ(ReadXmpSidecar(fs_, u"\\pics\\b.jpg", object.ptr), c.result) << (c.content ? c.content : "none");
    if (c.result) { EXPECT_EQ(Title(object.ptr), "kept"); }
  }
}

TEST_F(XmpSidecarTest, DepositsThatDifferOnlyInExtensionAreNamedAsSharers) {
  // The path asked about is not part of the answer: for a.jpg only a.png is listed, and b.jpg gets
  // an empty list.
  EXPECT_EQ(DepositsSharingSidecar(fs_, u"\\pics\\a.jpg"), std::vector<std::u16string>{u"\\pics\\a.png"});
  EXPECT_TRUE(DepositsSharingSidecar(fs_, u"\\pics\\b.jpg").empty());
}

TEST_F(XmpSidecarTest, SidecarTheArchiveRefusesIsAFailure) {
  // The name has no extension, so adding the four characters of .xmp makes it kNameLimit + 2 long.
  const std::u16string longName(kNameLimit - 2, u'n');  // the deposit fits, its sidecar name does not
  Add(longName, "picture");
  XmpObject object;
  SetTitle(object.ptr, "title");
  EXPECT_FALSE(WriteXmpSidecar(fs_, u"\\pics\\" + longName, object.ptr));
  EXPECT_EQ(GetLastErrorId(), kIdsNameTooLong);
}

// The engine caches what it writes, so a disk that refuses the bytes shows at the archive's flush: the
// archive on disk keeps the old sidecar.
TEST_F(XmpSidecarTest, FailedWriteKeepsTheOldSidecarAndSaysSo) {
  XmpObject first;
  SetTitle(first.ptr, "old title");
  ASSERT_TRUE(WriteXmpSidecar(fs_, u"\\pics\\a.jpg", first.ptr));
  // Puts the old sidecar on disk before the limit is set, so there is an earlier state for the
  // reopened archive to show.
  ASSERT_TRUE(fs_.Flush());

  XmpObject next;
  SetTitle(next.ptr, "new title");
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
  // ignored the write fails with an error instead, and the archive can report it.
  const auto handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved;
  // Only the soft limit is lowered. An unprivileged process may raise that again up to the hard
  // limit, which is what lets the saved value be restored below.
  limit.rlim_cur = 4096;  // nothing past the first block reaches the file
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // The failure may show in the write or in the flush; either one makes this false.
  const bool written = WriteXmpSidecar(fs_, u"\\pics\\a.jpg", next.ptr) && fs_.Flush();
  // Closed while the limit still holds, so a write made during the close cannot slip past it. The
  // limit and the signal handler are put back before the expectations, so the reopening and later
  // tests run under normal conditions.
  fs_.Close();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, handler);
  EXPECT_FALSE(written);
  // Reopening makes the check read the file's state and not what the engine had cached.
  ASSERT_TRUE(fs_.Open(Utf8ToUtf16(dir_ + "/s.cxa")));
  XmpObject read;
  ASSERT_TRUE(ReadXmpSidecar(fs_, u"\\pics\\a.jpg", read.ptr));
  EXPECT_EQ(Title(read.ptr), "old title");
}

TEST_F(XmpSidecarTest, TheSidecarsTimesAreSecondsSince1970) {
  XmpObject xmp;
  SetTitle(xmp.ptr, "dated");
  // The clock is read on both sides of the write. The bounds are inclusive because all of it can
  // happen within one second.
  const uint64_t before = uint64_t(time(nullptr));
  ASSERT_TRUE(WriteXmpSidecar(fs_, u"\\pics\\b.jpg", xmp.ptr));
  const uint64_t after = uint64_t(time(nullptr));
  const std::unique_ptr<ItemDetailRecord> detail = fs_.GetItemDetail(u"\\pics\\b.xmp");
  ASSERT_TRUE(detail);
  DirectoryEntrySet entries;
  ASSERT_TRUE(GetEntryByPath(fs_.root.get(), u"\\pics\\b.xmp", entries));
  // The three times are kept both in the item detail record and in the directory entry, and both
  // sets have to fall within the bracket.
  for (const uint64_t t : {detail->CreationTime(), detail->LastWriteTime(), detail->LastAccessTime(),
                           entries.main.CreationTime(), entries.main.LastWriteTime(), entries.main.LastAccessTime()}) {
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
  }
}

namespace {
// Inserts the description unescaped, so callers can pass any markup. Only the prefixes x, rdf, dc
// and t are bound here.
std::string Wrapped(const std::string& description) {
  return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
         "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
         " xmlns:t='http://example.com/t/'>" + description + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

std::string Repeated(const std::string& piece, size_t count) {
  std::string out;
  // Some packets repeat a piece 200,001 times; reserving the full size first avoids regrowing the
  // string on the way.
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// Gives each property its own name: Properties(2) is t:p0 followed by t:p1, each holding "v".
std::string Properties(size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += "<t:p" + std::to_string(i) + ">v</t:p" + std::to_string(i) + ">";
  return out;
}
}  // namespace

// Packets that would take the toolkit's parser down (its stack) or hold the caller for minutes are refused
// before it sees them; everything a real writer makes passes.
TEST(XmpPacketBoundsTest, HostilePacketsAreRefusedBeforeTheParse) {
  const std::string title = "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>kept</rdf:li></rdf:Alt></dc:title>";
  // Cases on both sides of a bound pin its exact value: 256 levels pass and 257 are refused, 4,000
  // properties pass and 4,001 are refused. The large packet holds 16 << 20 = 16,777,216 filler
  // bytes, so with the markup around them it is over 16 MiB. The plain packet has to stay first,
  // as the end of the test parses cases[0].
  const struct {
    const char* name;
    std::string packet;
    XmpPacketRefusal refusal;
  } cases[] = {
      {"plain", Wrapped(title), XmpPacketRefusal::kNone},
      {"nested 150,000 deep", Repeated("<a>", 150000) + Repeated("</a>", 150000), XmpPacketRefusal::kTooDeep},
      {"unclosed nesting", Wrapped(Repeated("<t:s rdf:parseType='Resource'>", 300)), XmpPacketRefusal::kTooDeep},
      {"depth at the bound", Repeated("<a>", 256) + Repeated("</a>", 256), XmpPacketRefusal::kNone},
      {"one past it", Repeated("<a>", 257) + Repeated("</a>", 257), XmpPacketRefusal::kTooDeep},
      {"empty elements do not nest", Repeated("<a/>", 1000), XmpPacketRefusal::kNone},
      {"markup in comments and attributes", Wrapped("<!--" + Repeated("<a>", 300) + "-->" +
                                                    "<t:x t:v='" + Repeated("&lt;a>", 300) + "'/>" + title),
       XmpPacketRefusal::kNone},
      {"many properties", Wrapped(Properties(4001)), XmpPacketRefusal::kTooManyProperties},
      {"many attributes", Wrapped("<t:x " + [] {
         std::string a;
         // The names are numbered because XML does not allow the same attribute twice on one
         // element.
         for (int i = 0; i < 4001; ++i) a += "t:a" + std::to_string(i) + "='v' ";
         return a;
       }() + "/>"), XmpPacketRefusal::kTooManyProperties},
      {"properties at the bound", Wrapped(Properties(4000)), XmpPacketRefusal::kNone},
      {"many items", Wrapped("<dc:subject><rdf:Bag>" + Repeated("<rdf:li>k</rdf:li>", 30001) + "</rdf:Bag></dc:subject>"),
       XmpPacketRefusal::kTooManyItems},
      {"document type", "<!DOCTYPE x [<!ENTITY a 'aaaa'>]>" + Wrapped(title), XmpPacketRefusal::kDocumentType},
      {"too large", Wrapped(title + "<t:big>" + std::string(size_t(16) << 20, 'x') + "</t:big>"),
       XmpPacketRefusal::kTooLarge},
  };
  for (const auto& c : cases) {
    // The check is run alone and then through ParseXmpPacket, and both must give the same reason.
    EXPECT_EQ(CheckXmpPacketBounds(c.packet), c.refusal) << c.name;
    XmpObject object;
    XmpPacketRefusal refusal = XmpPacketRefusal::kNone;
    const bool parsed = ParseXmpPacket(object.ptr, c.packet, &refusal);
    EXPECT_EQ(refusal, c.refusal) << c.name;
    // Success is not asserted for the kNone cases: passing the bounds does not make a packet
    // parse. A thousand <a/> elements in a row, for example, have no single root.
    if (c.refusal != XmpPacketRefusal::kNone) { EXPECT_FALSE(parsed) << c.name; }
  }
  XmpObject object;
  ASSERT_TRUE(ParseXmpPacket(object.ptr, cases[0].packet));
  EXPECT_EQ(Title(object.ptr), "kept");
}

namespace {
constexpr const char* kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// A packet whose rdf:RDF and rdf:Description are spelt with `rdfPrefix` and whose description binds `bindings`.
std::string Described(const std::string& rdfPrefix, const std::string& bindings, const std::string& description) {
  // With "r" as the RDF prefix the frame becomes r:RDF and r:Description, which leaves "rdf" free
  // to be bound to something else. The bindings are placed directly after the about attribute, so
  // they must begin with a space.
  const std::string r = rdfPrefix + ":";
  return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><" + r + "RDF xmlns:" + rdfPrefix + "='" + kRdf + "'><" + r +
         "Description " + r + "about=''" + bindings + ">" + description + "</" + r + "Description></" + r +
         "RDF></x:xmpmeta>";
}

// `count` elements named by `name(i)`, each holding a short value.
std::string Elements(size_t count, const std::function<std::string(size_t)>& name, const std::string& open = "") {
  std::string out;
  // The extra text goes into the start tag only, right after the name, so it can carry attributes
  // and must begin with a space.
  for (size_t i = 0; i < count; ++i) out += "<" + name(i) + open + ">v</" + name(i) + ">";
  return out;
}
}  // namespace

// Each element and attribute counts by the namespace its prefix is bound to: a packet that binds XML's, RDF's
// or XMP's own prefixes to a namespace of its own, spells items as rdf:_N or floods namespaces is refused before
// the toolkit spends minutes on it; what real writers make still parses.
TEST(XmpPacketBoundsTest, PrefixesDoNotHideWhatAPacketHolds) {
  // indexed("x:p") returns a function that yields x:p0, x:p1 and so on. The stem is captured by
  // value because that function outlives the argument.
  const auto indexed = [](const std::string& stem) { return [stem](size_t i) { return stem + std::to_string(i); }; };
  const auto attributes = [](size_t count, const std::string& stem) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += " " + stem + std::to_string(i) + "='v'";
    return out;
  };
  // Binds x anew inside the description, where the enclosing x:xmpmeta uses it for another
  // namespace. The prefix xmlnsq only begins like a declaration; its elements are ordinary
  // properties.
  const std::string own = " xmlns:x='http://example.com/x/' xmlns:xmlnsq='http://example.com/q/'";
  // Most properties cases hold 4,001 entries, one past the bound, under a spelling that could be
  // mistaken for syntax. Outside a container rdf:li and rdf:_N count as properties; inside a Bag
  // or Seq they count as items, so 5,000 pass there and 30,001 do not. Line breaks, references,
  // comments and CDATA sections each split text into pieces, and 200,001 pieces are refused, while
  // 300,000 line breaks in an attribute value or 8 MiB of text on one line pass.
  const struct {
    const char* name;
    std::string packet;
    XmpPacketRefusal refusal;
  } cases[] = {
      {"x: bound to its own namespace", Described("rdf", own, Elements(4001, indexed("x:p"))),
       XmpPacketRefusal::kTooManyProperties},
      {"x: attributes within the bound", Described("rdf", own + attributes(3000, "x:a"), ""), XmpPacketRefusal::kNone},
      {"x: attributes past the bound", Described("rdf", own + attributes(4001, "x:a"), ""),
       XmpPacketRefusal::kTooManyProperties},
      {"rdf: bound to its own namespace",
       Described("r", " xmlns:rdf='http://example.com/r/'", Elements(4001, indexed("rdf:p"))),
       XmpPacketRefusal::kTooManyProperties},
      {"rdf:about in another namespace",
       Described("r", " xmlns:rdf='http://example.com/r/'" + attributes(4001, "rdf:about"), ""),
       XmpPacketRefusal::kTooManyProperties},
      {"xml: attributes", Described("rdf", "", "<rdf:li" + attributes(4001, "xml:a") + ">v</rdf:li>"),
       XmpPacketRefusal::kTooManyProperties},
      {"a prefix that starts with xmlns", Described("rdf", own, Elements(4001, indexed("xmlnsq:p"))),
       XmpPacketRefusal::kTooManyProperties},
      {"rdf:_N outside a container", Described("rdf", "", Elements(4001, [](size_t i) { return "rdf:_" + std::to_string(i + 1); })),
       XmpPacketRefusal::kTooManyProperties},
      {"rdf:li outside a container", Described("rdf", "", Elements(4001, [](size_t) { return std::string("rdf:li"); })),
       XmpPacketRefusal::kTooManyProperties},
      {"rdf:_N items in a bag", Described("rdf", " xmlns:dc='http://purl.org/dc/elements/1.1/'",
                                          "<dc:subject><rdf:Bag>" +
                                              Elements(30001, [](size_t i) { return "rdf:_" + std::to_string(i + 1); }) +
                                              "</rdf:Bag></dc:subject>"),
       XmpPacketRefusal::kTooManyItems},
      {"rdf:_N items within the bound", Described("rdf", " xmlns:dc='http://purl.org/dc/elements/1.1/'",
                                                  "<dc:subject><rdf:Seq>" +
                                                      Elements(5000, [](size_t i) { return "rdf:_" + std::to_string(i + 1); }) +
                                                      "</rdf:Seq></dc:subject>"),
       XmpPacketRefusal::kNone},
      {"one prefix bound to many namespaces",
       Described("rdf", "", [] {
         std::string out;
         // One prefix with 65 different namespaces is too many, although each binding ends with
         // its element.
         for (int i = 0; i < 65; ++i) out += "<q:p xmlns:q='http://example.com/" + std::to_string(i) + "/'>v</q:p>";
         return out;
       }()),
       XmpPacketRefusal::kTooManyNamespaces},
      {"declarations alone", Described("rdf", [] {
         std::string out;
         // Here 65 prefixes share a single namespace and are refused as well. The same prefix
         // bound to the same namespace on 3,000 elements passes in the next case, so a repeated
         // binding is not counted again.
         for (int i = 0; i < 65; ++i) out += " xmlns:q" + std::to_string(i) + "='http://example.com/q/'";
         return out;
       }(), ""),
       XmpPacketRefusal::kTooManyNamespaces},
      {"one declaration made again on every element",
       Described("rdf", "", Elements(3000, indexed("q:p"), " xmlns:q='http://example.com/q/'")),
       XmpPacketRefusal::kNone},
      {"the default namespace bound to RDF's",
       "<x:xmpmeta xmlns:x='adobe:ns:meta/'><RDF xmlns='" + std::string(kRdf) + "'><Description about=''>" +
           Elements(4001, indexed("p")) + "</Description></RDF></x:xmpmeta>",
       XmpPacketRefusal::kTooManyProperties},
      {"line breaks", Described("rdf", own, "<x:t>" + std::string(200001, '\n') + "</x:t>"),
       XmpPacketRefusal::kTooManyTextPieces},
      {"line breaks between elements", Described("rdf", own, std::string(200001, '\n')),
       XmpPacketRefusal::kTooManyTextPieces},
      {"references", Described("rdf", own, "<x:t>" + Repeated("&amp;", 200001) + "</x:t>"),
       XmpPacketRefusal::kTooManyTextPieces},
      {"text between comments", Described("rdf", own, "<x:t>" + Repeated("a<!---->", 200001) + "</x:t>"),
       XmpPacketRefusal::kTooManyTextPieces},
      {"CDATA sections", Described("rdf", own, "<x:t>" + Repeated("<![CDATA[a]]>", 200001) + "</x:t>"),
       XmpPacketRefusal::kTooManyTextPieces},
      {"a long text on one line", Described("rdf", own, "<x:t>" + std::string(size_t(8) << 20, 'a') + "</x:t>"),
       XmpPacketRefusal::kNone},
      {"line breaks in attribute values", Described("rdf", own + " x:t='" + std::string(300000, '\n') + "'", ""),
       XmpPacketRefusal::kNone},
      {"a writer's pretty-printed keywords",
       Described("rdf", " xmlns:dc='http://purl.org/dc/elements/1.1/'",
                 "\n <dc:subject>\n  <rdf:Bag>\n" + Repeated("   <rdf:li>keyword &amp; more</rdf:li>\n", 20000) +
                     "  </rdf:Bag>\n </dc:subject>\n"),
       XmpPacketRefusal::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckXmpPacketBounds(c.packet), c.refusal) << c.name;
    if (c.refusal != XmpPacketRefusal::kNone) continue;
    XmpObject object;
    // Unlike the first table, the packets here that pass the bounds are complete documents and
    // have to parse too.
    EXPECT_TRUE(ParseXmpPacket(object.ptr, c.packet)) << c.name;
  }
}

TEST_F(XmpSidecarTest, RefusedSidecarSaysWhyAndLeavesTheObjectAlone) {
  // Far past the depth bound, and without any XMP frame: the read has to fail with the reason
  // kTooDeep.
  Add(u"b.xmp", Repeated("<a>", 150000) + Repeated("</a>", 150000));
  XmpObject object;
  // Set before the read, so that finding it afterwards shows the refused sidecar did not touch the
  // object.
  SetTitle(object.ptr, "kept");
  XmpPacketRefusal refusal = XmpPacketRefusal::kNone;
  EXPECT_FALSE(ReadXmpSidecar(fs_, u"\\pics\\b.jpg", object.ptr, &refusal));
  EXPECT_EQ(refusal, XmpPacketRefusal::kTooDeep);
  EXPECT_EQ(Title(object.ptr), "kept");
}

// Each bound refuses for its own reason, and a bound on what costs lets through what real writers make: many
// properties spread over many parents, or over two schemas.
TEST(XmpPacketBoundsTest, EachBoundNamesItself) {
  // Numbered elements under a stem. A second stem keeps the names apart when two runs share a
  // schema: 2,001 of t:f and 2,000 of t:g make 4,001 in one schema, spread over two descriptions.
  const auto fields = [](size_t count, const std::string& stem = "t:f") {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += "<" + stem + std::to_string(i) + ">v</" + stem + std::to_string(i) + ">";
    return out;
  };
  const auto declarations = [](size_t count) {
    std::string out;
    // Both the prefix and the namespace change with i, so no declaration repeats an earlier one.
    for (size_t i = 0; i < count; ++i) out += " xmlns:q" + std::to_string(i) + "='http://example.com/" + std::to_string(i) + "/'";
    return out;
  };
  const std::string t = " xmlns:t='http://example.com/t/' xmlns:u='http://example.com/u/'";
  const std::string utf8 = Described("rdf", " xmlns:dc='http://purl.org/dc/elements/1.1/'",
                                     "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>kept</rdf:li></rdf:Alt></dc:title>");
  std::string utf16 = "\xFF\xFE", utf32 = "\xFF\xFE";
  // The packet is plain ASCII, so one zero byte after each character gives little-endian UTF-16.
  // With three zero bytes after each, the text read as UTF-16 would be full of NUL characters.
  for (const char c : utf8) {
    utf16 += std::string{c, '\0'};
    utf32 += std::string{c, '\0', '\0', '\0'};
  }
  // The property bound is neither a plain total nor a plain count per parent. 500 items of 9
  // fields, 4,500 in all, pass, and so do 2,800 + 2,800 over two schemas. 4,000 + 4,000 are
  // refused although each schema alone is at the bound, and so are 500 structs of 400 fields,
  // though none of them comes near 4,000.
  const struct {
    const char* name;
    std::string packet;
    XmpPacketRefusal refusal;
  } cases[] = {
      {"fields of one struct past the bound", Described("rdf", t, "<t:s rdf:parseType='Resource'>" + fields(4001) + "</t:s>"),
       XmpPacketRefusal::kTooManyProperties},
      {"fields of one array item past the bound",
       Described("rdf", t, "<t:s><rdf:Seq><rdf:li rdf:parseType='Resource'>" + fields(4001) + "</rdf:li></rdf:Seq></t:s>"),
       XmpPacketRefusal::kTooManyProperties},
      {"a schema's properties over two descriptions",
       Described("rdf", t, fields(2001) + "</rdf:Description><rdf:Description rdf:about=''" + t + ">" + fields(2000, "t:g")),
       XmpPacketRefusal::kTooManyProperties},
      {"4,500 fields over 500 items", Described("rdf", t, "<t:s><rdf:Seq>" + Repeated("<rdf:li rdf:parseType='Resource'>" + fields(9) + "</rdf:li>", 500) + "</rdf:Seq></t:s>"),
       XmpPacketRefusal::kNone},
      {"2,800 properties in each of two schemas", Described("rdf", t, fields(2800) + fields(2800, "u:g")),
       XmpPacketRefusal::kNone},
      {"4,000 properties in each of two schemas", Described("rdf", t, fields(4000) + fields(4000, "u:g")),
       XmpPacketRefusal::kTooManyProperties},
      {"500 structs of 400 fields",
       Described("rdf", t, "<t:s><rdf:Seq>" + Repeated("<rdf:li rdf:parseType='Resource'>" + fields(400) + "</rdf:li>", 500) +
                               "</rdf:Seq></t:s>"),
       XmpPacketRefusal::kTooManyProperties},
      {"8,000 namespace declarations on one element", Described("rdf", declarations(8000), ""),
       XmpPacketRefusal::kTooManyNamespaces},
      {"array items past the bound",
       Described("rdf", t, "<t:s><rdf:Bag>" + Repeated("<rdf:li>k</rdf:li>", 30001) + "</rdf:Bag></t:s>"),
       XmpPacketRefusal::kTooManyItems},
      {"UTF-16 within the bounds", utf16, XmpPacketRefusal::kNone},
      {"UTF-32", utf32, XmpPacketRefusal::kNotUtf8},
      {"a NUL byte in UTF-8", utf8.substr(0, 40) + std::string(1, '\0') + utf8.substr(40), XmpPacketRefusal::kNotUtf8},
  };
  for (const auto& c : cases) {
    XmpObject object;
    // Starts at a reason that no case in this table expects, so a kNone afterwards shows that
    // ParseXmpPacket wrote it.
    XmpPacketRefusal refusal = XmpPacketRefusal::kTooLarge;
    const bool parsed = ParseXmpPacket(object.ptr, c.packet, &refusal);
    EXPECT_EQ(refusal, c.refusal) << c.name;
    if (c.refusal == XmpPacketRefusal::kNone) {
      EXPECT_TRUE(parsed) << c.name;
    } else {
      EXPECT_FALSE(parsed) << c.name;
    }
  }
  XmpObject object;
  // Parsed once more to show that the UTF-16 text is really decoded and not merely let through.
  ASSERT_TRUE(ParseXmpPacket(object.ptr, utf16));
  EXPECT_EQ(Title(object.ptr), "kept");
  // Half a byte order mark is no UTF-16: what it is, the toolkit says.
  for (const char* half : {"\xFE", "\xFF", "<"}) {
    XmpPacketRefusal refusal = XmpPacketRefusal::kTooLarge;
    XmpObject other;
    // Whether the parse succeeds is left open; only the absence of a refusal is checked.
    ParseXmpPacket(other.ptr, half, &refusal);
    EXPECT_EQ(refusal, XmpPacketRefusal::kNone) << half;
  }
}

namespace {
// How many namespaces the toolkit holds under `prefix` and the numbered prefixes it makes of it: what it
// searches through for a new namespace declared under `prefix`.
size_t ToolkitNamespacesUnder(const std::string& prefix) {
  XmpStringPtr uri = xmp_string_new();
  size_t count = 0;
  // Asks for z, then z_1_, then z_2_ and so on, and stops at the first prefix the toolkit does not
  // know. The count is therefore the length of the unbroken run.
  while (xmp_prefix_namespace_uri((count == 0 ? prefix : prefix + "_" + std::to_string(count) + "_").c_str(), uri))
    ++count;
  xmp_string_free(uri);
  return count;
}

// Looks the namespace up by its URI, so it is found whatever prefix the toolkit gave it.
bool KnownToToolkit(const std::string& uri) {
  XmpStringPtr prefix = xmp_string_new();
  const bool known = xmp_namespace_prefix(uri.c_str(), prefix);
  xmp_string_free(prefix);
  return known;
}

// A packet that passes every bound and binds one prefix to 61 namespaces of its own on nested elements (with
// x:, rdf: and dc: as many as the bound allows).
std::string OnePrefixManyNamespaces(int packet) {
  std::string open, close;
  for (int i = 0; i < 61; ++i) {
    // The packet number is part of each URI, so every packet brings 61 namespaces that no earlier
    // one used, all under the prefix z.
    open += "<z:p" + std::to_string(i) + " rdf:parseType='Resource' xmlns:z='http://example.com/" +
            std::to_string(packet) + "/" + std::to_string(i) + "/'>";
    // Put in front of what is there, so the end tags come out innermost first: after two rounds it
    // closes p1 and then p0.
    close = "</z:p" + std::to_string(i) + ">" + close;
  }
  return Described("rdf", " xmlns:dc='http://purl.org/dc/elements/1.1/'",
                   "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>zz" + std::to_string(packet) +
                       "</rdf:li></rdf:Alt></dc:title>" + open + "<z:leaf>zz</z:leaf>" + close);
}
}  // namespace

// The toolkit's namespace table lives as long as the process: what one packet declares must not make the
// next packet's parse search longer. The work a new namespace under "z" costs the toolkit is the number of
// namespaces it already holds under "z": that stays what the first packet left.
TEST(XmpNamespaceStandInsTest, TheToolkitsTableDoesNotGrowWithWhatWasRead) {
  std::vector<size_t> under;
  for (int packet = 0; packet < 400; ++packet) {
    // Taken before the parse: under[0] is the state before the first packet, under[1] the state it
    // left, and under.back() the state after 399 packets.
    under.push_back(ToolkitNamespacesUnder("z"));
    XmpObject object;
    XmpPacketRefusal refusal = XmpPacketRefusal::kTooLarge;
    ASSERT_TRUE(ParseXmpPacket(object.ptr, OnePrefixManyNamespaces(packet), &refusal)) << packet;
    EXPECT_EQ(refusal, XmpPacketRefusal::kNone);
    EXPECT_EQ(Title(object.ptr), "zz" + std::to_string(packet));
  }
  // Compared with under[1] and not under[0], since the first packet is allowed to add entries.
  // Growth by even one entry per packet would put the last count hundreds above this limit.
  EXPECT_LE(under.back(), under[1] + 1);
  // Packet 399 is the last one and 60 its innermost namespace, so this looks for the newest URI
  // that could have been added.
  EXPECT_FALSE(KnownToToolkit("http://example.com/399/60/"));
  // A control character the toolkit reads as a space still ends a name.
  for (const char control : {'\x01', '\x1f', '\t'}) {
    XmpObject object;
    // Each control character gets its own URI, so a failure points to one character and does not
    // carry over to the next.
    const std::string uri = "http://example.com/control/" + std::to_string(int(control)) + "/";
    ParseXmpPacket(object.ptr, Described("rdf", "", std::string("<z:p") + control + "xmlns:z='" + uri + "'>v</z:p>"));
    EXPECT_FALSE(KnownToToolkit(uri)) << int(control);
  }
  // The counterpart to the negative checks: it shows that KnownToToolkit does find a namespace the
  // toolkit holds.
  EXPECT_TRUE(KnownToToolkit("http://purl.org/dc/elements/1.1/"));
}

// A sidecar written back keeps the namespaces the toolkit was never shown, with their properties; without
// the parse's stand-ins it is not written at all rather than written with a namespace lost.
TEST_F(XmpSidecarTest, WrittenBackTheUnknownNamespacesAreTheSidecarsOwn) {
  // One URI contains a space and the other double quotes, so the write has to put back characters
  // that need care inside an attribute value.
  const std::string packet = Described("rdf", " xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:my='http://example.com/my ns/'"
                                       " xmlns:q='http://example.com/\"q\"/'",
                                       "<my:Thing>kept thing</my:Thing><q:Other>other</q:Other>");
  Add(u"a.xmp", packet);
  XmpObject object;
  XmpStandIns standIns;
  ASSERT_TRUE(ReadXmpSidecar(fs_, u"\\pics\\a.jpg", object.ptr, nullptr, &standIns));
  // One entry each for my and q. The dc namespace is known to the toolkit and needs none.
  EXPECT_EQ(standIns.size(), 2u);
  SetTitle(object.ptr, "new title");
  // The same object is written twice. Without the map that the read filled the write must fail;
  // with it, the write succeeds and the new title goes in beside the unknown properties.
  EXPECT_FALSE(WriteXmpSidecar(fs_, u"\\pics\\a.jpg", object.ptr));
  ASSERT_TRUE(WriteXmpSidecar(fs_, u"\\pics\\a.jpg", object.ptr, standIns));
  const std::string written = Deposit(u"\\pics\\a.xmp");
  EXPECT_EQ(written.find("stand-in"), std::string::npos) << written;
  // exiftool reads back the sidecar's own namespaces and what they hold.
  const std::string disk = dir_ + "/back.xmp";
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before exiftool opens it.
  std::ofstream(disk, std::ios::binary) << written;
  // Prints bare values, one per line in the order asked for, which is what the comparison below
  // expects. exiftool must be installed; without it the command's status is not zero and the test
  // stops here.
  const std::string check = "exiftool -q -q -s3 -XMP-dc:Title -XMP:Thing -XMP:Other '" + disk + "' > '" + disk + ".txt'";
  ASSERT_EQ(std::system(check.c_str()), 0);
  std::ifstream in(disk + ".txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new title\nkept thing\nother\n");
  XmpObject again;
  ASSERT_TRUE(ParseXmpPacket(again.ptr, written));
  EXPECT_EQ(Title(again.ptr), "new title");
}

// What the toolkit says of a packet it cannot parse goes nowhere; what else the thread writes still does.
TEST(XmpNamespaceStandInsTest, TheToolkitsDiagnosticsAreNotPrinted) {
  char pattern[] = "/tmp/cofrix-stderr-XXXXXX";
  const int file = mkstemp(pattern);
  ASSERT_GE(file, 0);
  // Empties what the stream may still hold, so earlier output does not end up in the file.
  std::cerr.flush();
  const int saved = dup(2);
  ASSERT_GE(saved, 0);
  // Redirects the descriptor itself, which catches output from C code as well as from std::cerr.
  ASSERT_EQ(dup2(file, 2), 2);
  XmpObject object;
  // An rdf:Description holding text where a property element belongs.
  const bool parsed = ParseXmpPacket(object.ptr, Described("rdf", "", "text<dc:x/>"));
  // Sent while the redirection still holds: finding exactly this line in the file shows that the
  // parse printed nothing and that stderr works again after it.
  std::cerr << "after" << std::endl;
  // Restored ahead of the expectations, so anything printed to stderr from here on goes to its
  // usual place.
  ASSERT_EQ(dup2(saved, 2), 2);
  close(saved);
  EXPECT_FALSE(parsed);
  std::ifstream in(pattern);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "after\n");
  close(file);
  unlink(pattern);
}

// 500 edits of a raw developer: 4,500 properties over 500 parents, read as exiftool reads them.
TEST_F(XmpSidecarTest, ARealEditHistoryIsRead) {
  const std::string disk = dir_ + "/history.xmp";
  std::ofstream(disk, std::ios::binary) << EditHistorySidecar();
  // An independent reader confirms first that the generated packet is valid XMP with the expected
  // title, so a failure further down lies with the sidecar code and not with the test data.
  const std::string check = "exiftool -q -q -s3 -XMP-dc:Title '" + disk + "' > '" + disk + ".txt'";
  ASSERT_EQ(std::system(check.c_str()), 0);
  std::ifstream in(disk + ".txt");
  ASSERT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(kEditHistoryTitle) + "\n");
  Add(u"a.xmp", EditHistorySidecar());
  XmpObject object;
  // Starts at a refusal, so the kNone below must come from the read. The 4,500 properties exceed
  // the 4,000 allowed to one parent, but with nine on each of 500 items they pass.
  XmpPacketRefusal refusal = XmpPacketRefusal::kTooLarge;
  ASSERT_TRUE(ReadXmpSidecar(fs_, u"\\pics\\a.jpg", object.ptr, &refusal));
  EXPECT_EQ(refusal, XmpPacketRefusal::kNone);
  EXPECT_EQ(Title(object.ptr), kEditHistoryTitle);
}

// The find dialogs' searches on the fixture archive: what each finds, in which order, and what stops them.
#include "FindFixture.h"

#include "pictures/find/SidecarTextCache.h"
#include "tests/app/sidecar/EditHistorySidecar.h"

#include <initializer_list>

namespace find_test {
namespace {

const auto* const kToolkit = ::testing::AddGlobalTestEnvironment(new XmpToolkit);

enum Dialog { kDeposit, kXmp };
// Options in the order of the dialogs' check boxes: regex, case sensitive, whole word, DOS wildcard.
enum : unsigned { R = 1, C = 2, W = 4, D = 8 };
constexpr size_t kTitle = 0, kIptcCity = 7, kPhotoshopCity = 16;

struct Row {
  Dialog dialog;
  int scope;
  const char16_t* text;
  unsigned options;
  std::vector<size_t> properties;
  bool june10to12;  // the period 10 to 12 June 2021
  std::vector<std::u16string> lines;
};

FindQuery QueryOf(const Row& row) {
  FindQuery query;
  query.text = row.text;
  query.options.regularExpression = row.options & R;
  query.options.caseSensitive = row.options & C;
  query.options.wholeWord = row.options & W;
  query.options.dosWildcard = row.options & D;
  query.scope = row.scope;
  for (size_t index : row.properties) query.xmpProperties[index] = true;
  if (row.june10to12) query.period = WholeLocalDays({2021, 6, 10}, {2021, 6, 12});
  return query;
}

using Lines = std::vector<std::u16string>;
const Lines kJpegs = {u"\\Deep\\1\\2\\3\\deep.jpg", u"\\Photos\\2020\\beach.jpg", u"\\Photos\\2020\\BEACH12.JPG"};

TEST_F(FindFixture, EachDialogFindsTheRightLinesInPathOrder) {
  const Row rows[] = {
      {kDeposit, kFindScopeDeposits, u"jpg", 0, {}, false, kJpegs},
      // Plain text is "*" + text + "*": wildcards work without the DOS option too.
      {kDeposit, kFindScopeDeposits, u"*.jpg", 0, {}, false, kJpegs},
      {kDeposit, kFindScopeDeposits, u"*.jpg", D, {}, false, kJpegs},
      {kDeposit, kFindScopeDeposits, u"*.jpg;*.png", D, {}, false,
       {u"\\Deep\\1\\2\\3\\deep.jpg", u"\\Photos\\2020\\beach.jpg", u"\\Photos\\2020\\BEACH12.JPG",
        u"\\Photos\\sunset.png"}},
      {kDeposit, kFindScopeDeposits, u"JPG", C, {}, false, {u"\\Photos\\2020\\BEACH12.JPG"}},
      {kDeposit, kFindScopeDeposits, u"BEACH12.JPG", C | W, {}, false, {}},
      {kDeposit, kFindScopeDeposits, u"\\Photos\\2020\\BEACH12.JPG", C | W, {}, false,
       {u"\\Photos\\2020\\BEACH12.JPG"}},
      {kDeposit, kFindScopeDeposits, u"beach\\d+", R, {}, false, {u"\\Photos\\2020\\BEACH12.JPG"}},
      {kDeposit, kFindScopeDeposits, u"beach\\d+", R | W, {}, false, {}},
      {kDeposit, kFindScopeDeposits, u".*beach\\d+\\.jpg", R | W, {}, false, {u"\\Photos\\2020\\BEACH12.JPG"}},
      {kDeposit, kFindScopeDeposits, u"beach(", R, {}, false, {}},
      // Every deposit but the special ones, "\a b.txt" before the contents of "\a\".
      {kDeposit, kFindScopeDeposits, u"*.*", D, {}, false,
       {u"\\a b.txt", u"\\a\\x.txt", u"\\Deep\\1\\2\\3\\deep.jpg", u"\\Docs\\broken.XMP", u"\\Docs\\notes.md",
        u"\\Photos\\2020\\beach.jpg", u"\\Photos\\2020\\beach.xmp", u"\\Photos\\2020\\BEACH12.JPG",
        u"\\Photos\\old.xmp", u"\\Photos\\sunset.png", u"\\Photos\\sunset.xmp"}},
      {kDeposit, kFindScopeDeposits, u"pelio", 0, {}, false, {}},
      {kDeposit, kFindScopeTags, u"beach", 0, {}, false, {u"TAG: \\Family\\beach.jpg"}},
      {kDeposit, kFindScopeTags, u"*.*", D, {}, false, {u"TAG: \\Family\\beach.jpg", u"TAG: \\Work\\notes.md"}},
      {kDeposit, kFindScopeTags, u"Photos", 0, {}, false, {}},  // the name, not the path
      {kDeposit, kFindScopeCategories, u"sunset", 0, {}, false, {u"CATEGORY: \\Holidays\\sunset.png"}},
      {kDeposit, kFindScopeCategories, u"*", D, {}, false,
       {u"CATEGORY: \\Holidays b\\x.txt", u"CATEGORY: \\Holidays\\Beach\\beach.jpg",
        u"CATEGORY: \\Holidays\\sunset.png"}},
      // Find XMP: sidecars only, by path or by a checked property matching as a path does.
      {kXmp, 0, u"beach", 0, {}, false, {u"\\Photos\\2020\\beach.xmp"}},
      {kXmp, 0, u"*.xmp", D, {}, false,
       {u"\\Docs\\broken.XMP", u"\\Photos\\2020\\beach.xmp", u"\\Photos\\old.xmp", u"\\Photos\\sunset.xmp"}},
      {kXmp, 0, u"Summer", 0, {kTitle}, false, {u"\\Photos\\2020\\beach.xmp", u"\\Photos\\old.xmp"}},
      {kXmp, 0, u"summer", 0, {kTitle}, false, {u"\\Photos\\2020\\beach.xmp", u"\\Photos\\old.xmp"}},
      {kXmp, 0, u"summer", C, {kTitle}, false, {}},
      {kXmp, 0, u"SUMMER AT*", D, {kTitle}, false, {u"\\Photos\\2020\\beach.xmp"}},
      {kXmp, 0, u"Summer", 0, {kTitle}, true, {u"\\Photos\\2020\\beach.xmp"}},
      {kXmp, 0, u"old", 0, {kTitle}, true, {u"\\Photos\\old.xmp"}},  // the path is tested before the period
      {kXmp, 0, u"\u00fcber", 0, {kTitle}, false, {u"\\Photos\\sunset.xmp"}},  // the only alternative, "de"
      // IPTC Core's city reads Photoshop's, where the writers keep it, when the sidecar has no other.
      {kXmp, 0, u"Z\u00fcrich", 0, {kIptcCity}, false, {u"\\Photos\\2020\\beach.xmp"}},
      {kXmp, 0, u"z\u00dcRICH", 0, {kPhotoshopCity}, false, {u"\\Photos\\2020\\beach.xmp"}},
      {kXmp, 0, u"z\u00dcRICH", C, {kPhotoshopCity}, false, {}},
      {kXmp, 0, u"Z\u00fcrich", 0, {kPhotoshopCity}, false, {u"\\Photos\\2020\\beach.xmp"}},
      {kXmp, 0, u"K\u00f6ln", 0, {kIptcCity, kPhotoshopCity, kTitle}, false, {u"\\Photos\\sunset.xmp"}},
      {kXmp, 0, u"e", 0, {kTitle, kPhotoshopCity}, false,
       {u"\\Docs\\broken.XMP", u"\\Photos\\2020\\beach.xmp", u"\\Photos\\old.xmp", u"\\Photos\\sunset.xmp"}},
  };
  for (const Row& row : rows) {
    const FindQuery query = QueryOf(row);
    const FindOutcome outcome =
        row.dialog == kXmp ? CollectXmpHits(fs_, query, cancel_) : CollectDepositHits(fs_, query, cancel_);
    EXPECT_FALSE(outcome.failed);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(ShownLines(outcome), row.lines) << "row " << (&row - rows) << ": " << Utf16ToUtf8(row.text);
  }
}

TEST_F(FindFixture, HitsNameTheirFolderAndDeposit) {
  FindQuery query;
  query.text = u"beach";
  for (int scope : {kFindScopeDeposits, kFindScopeTags, kFindScopeCategories}) {
    query.scope = scope;
    const FindOutcome outcome = CollectDepositHits(fs_, query, cancel_);
    ASSERT_FALSE(outcome.hits.empty()) << scope;
    EXPECT_EQ(outcome.hits[0].folderPath, u"\\Photos\\2020\\") << scope;
    EXPECT_EQ(outcome.hits[0].depositName, u"beach.jpg") << scope;
  }
}

TEST_F(FindFixture, MalformedSidecarIsNoHitAndTheSearchGoesOn) {
  Add(u"\\Docs\\", u"zz.xmp", Packet(Title("x-default", "Summer again")));
  // Only a sidecar whose bytes could hold the text is parsed (the fixture's broken one cannot).
  Add(u"\\Docs\\", u"torn.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">Summer<rdf:RDF");
  FindQuery query;
  query.text = u"Summer";
  query.xmpProperties[kTitle] = true;
  const FindOutcome outcome = CollectXmpHits(fs_, query, cancel_);
  EXPECT_EQ(ShownLines(outcome), (Lines{u"\\Docs\\zz.xmp", u"\\Photos\\2020\\beach.xmp", u"\\Photos\\old.xmp"}));
  EXPECT_EQ(outcome.unreadable, 1u);
}

// Sidecars the pane reads are searched as it reads them; those it refuses are counted as unreadable and
// tested by their path only.
TEST_F(FindFixture, SidecarsAreReadAsThePaneReadsThem) {
  std::string deep;
  for (int i = 0; i < 150000; ++i) deep += "<a>";
  for (int i = 0; i < 150000; ++i) deep += "</a>";
  std::string many = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                     "<rdf:Description xmlns:t=\"http://example.com/t/\">";
  for (int i = 0; i < 60000; ++i) many += "<t:p" + std::to_string(i) + ">harbour</t:p" + std::to_string(i) + ">";
  many += "</rdf:Description></rdf:RDF></x:xmpmeta>";
  Add(u"\\Docs\\", u"deep.xmp", deep + "harbour");
  Add(u"\\Docs\\", u"many.xmp", many);
  Add(u"\\Docs\\", u"bare.xmp",
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\""
      " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">"
      "Bare harbour</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF>");
  FindQuery query;
  query.text = u"harbour";
  query.xmpProperties.fill(true);
  const FindOutcome outcome = CollectXmpHits(fs_, query, cancel_);
  EXPECT_EQ(ShownLines(outcome), (Lines{u"\\Docs\\bare.xmp"}));
  EXPECT_EQ(outcome.unreadable, 2u);
}

// A raw developer's 500-step history (4,500 properties over 500 parents) is read, and its title found, by a
// plain text and by an expression (which parses every sidecar).
TEST_F(FindFixture, ARealEditHistoryIsFound) {
  Add(u"\\Docs\\", u"history.xmp", EditHistorySidecar());
  FindQuery query;
  query.xmpProperties[kTitle] = true;
  for (const auto& [text, options] : {std::pair<const char16_t*, unsigned>{u"Harbour at", 0}, {u"Harbour (at|on) d.wn$", R}}) {
    query.text = text;
    query.options.regularExpression = options == R;
    const FindOutcome outcome = CollectXmpHits(fs_, query, cancel_);
    EXPECT_EQ(ShownLines(outcome), (Lines{u"\\Docs\\history.xmp"})) << Utf16ToUtf8(text);
    EXPECT_EQ(outcome.unreadable, options == R ? 1u : 0u) << Utf16ToUtf8(text);  // the fixture's broken sidecar
  }
}

// What a sidecar's parse gave is kept by the packet's bytes: a second search parses nothing, a changed sidecar
// is parsed again, and nothing is kept past a clear.
TEST_F(FindFixture, ASecondSearchReadsTheKeptTexts) {
  CSidecarTextCache& cache = CSidecarTextCache::Shared();
  cache.Clear();
  FindQuery query;
  query.text = u"S.mmer";
  query.options.regularExpression = true;
  query.xmpProperties[kTitle] = true;
  const Lines expected{u"\\Photos\\2020\\beach.xmp", u"\\Photos\\old.xmp"};
  uint64_t parses = cache.Parses();
  EXPECT_EQ(ShownLines(CollectXmpHits(fs_, query, cancel_)), expected);
  EXPECT_GT(cache.Parses(), parses);
  parses = cache.Parses();
  EXPECT_EQ(ShownLines(CollectXmpHits(fs_, query, cancel_)), expected);
  EXPECT_EQ(cache.Parses(), parses);
  ASSERT_TRUE(fs_.DeleteDeposit(u"\\Photos\\old.xmp"));
  Add(u"\\Photos\\", u"old.xmp", Packet(Title("x-default", "Sommer long ago")));
  EXPECT_EQ(ShownLines(CollectXmpHits(fs_, query, cancel_)), expected);
  EXPECT_EQ(cache.Parses(), parses + 1);
  cache.Clear();
  EXPECT_EQ(ShownLines(CollectXmpHits(fs_, query, cancel_)), expected);
  EXPECT_GT(cache.Parses(), parses + 1);
}

// A property is tested by the text the properties pane shows for it: an array's items, a title stored as a
// simple value.
TEST_F(FindFixture, ArraysAndPlainTitlesAreSearchedAsThePaneShowsThem) {
  Add(u"\\Docs\\", u"bag.xmp",
      Packet("<dc:publisher><rdf:Bag><rdf:li>Acme Press</rdf:li><rdf:li>Beta Books</rdf:li></rdf:Bag></dc:publisher>"
             "<dc:language><rdf:Bag><rdf:li>rm</rdf:li></rdf:Bag></dc:language>"));
  Add(u"\\Docs\\", u"plain.xmp", Packet("<dc:title>Plain harbour</dc:title>"));
  constexpr size_t kLanguage = 4, kPublisher = 5;
  const struct {
    const char16_t* text;
    size_t property;
    Lines lines;
  } rows[] = {
      {u"Acme", kPublisher, {u"\\Docs\\bag.xmp"}},
      {u"Beta Books", kPublisher, {u"\\Docs\\bag.xmp"}},
      {u"rm", kLanguage, {u"\\Docs\\bag.xmp"}},
      {u"Acme", kTitle, {}},
      {u"harbour", kTitle, {u"\\Docs\\plain.xmp"}},
  };
  for (const auto& row : rows) {
    FindQuery query;
    query.text = row.text;
    query.xmpProperties[row.property] = true;
    EXPECT_EQ(ShownLines(CollectXmpHits(fs_, query, cancel_)), row.lines) << Utf16ToUtf8(row.text);
  }
}

TEST_F(FindFixture, PeriodHoldsWholeLocalDaysBothEndsIncluded) {
  const struct {
    const char16_t* name;
    uint64_t written;
    bool inside;
  } sidecars[] = {
      {u"before.xmp", kJune10 - 1, false},
      {u"first.xmp", kJune10, true},
      {u"last.xmp", kJune10 + 3 * kDay - 1, true},
      {u"after.xmp", kJune10 + 3 * kDay, false},
  };
  ASSERT_TRUE(fs_.CreateFolder(u"\\Period\\"));
  Lines expected;
  for (const auto& s : sidecars) {
    Add(u"\\Period\\", s.name, Packet(Title("x-default", "dated")), s.written);
    if (s.inside) expected.push_back(std::u16string(u"\\Period\\") + s.name);
  }
  // A sidecar without item details is not held back by the period.
  Add(u"\\Period\\", u"nodetails.xmp", Packet(Title("x-default", "dated")), 0);
  ASSERT_TRUE(fs_.DeleteItemDetail(u"\\Period\\nodetails.xmp"));
  expected.insert(expected.begin() + 2, u"\\Period\\nodetails.xmp");
  FindQuery query;
  query.text = u"dated";
  query.xmpProperties[kTitle] = true;
  query.period = WholeLocalDays({2021, 6, 10}, {2021, 6, 12});
  EXPECT_EQ(ShownLines(CollectXmpHits(fs_, query, cancel_)), expected);

  const LocalDate day = LocalDateOf(kJune10 + 3 * kDay - 1);
  EXPECT_EQ(day.year * 10000 + day.month * 100 + day.day, 20210612);
  // Across the change to winter time the last day still ends at its local midnight.
  const FindPeriod autumn = WholeLocalDays({2021, 10, 31}, {2021, 10, 31});
  EXPECT_EQ(autumn.to - autumn.from + 1, 25 * 3600u);
}

TEST_F(FindFixture, BacktrackingExpressionGivesUpAtItsLimitOncePerText) {
  const std::u16string part(1000, u'a');
  ASSERT_TRUE(fs_.CreateFolder(u"\\" + part + u"\\" + part + u"\\"));
  Add(u"\\" + part + u"\\" + part + u"\\", part, "long");
  FindQuery query;
  query.text = u"(a+)+$";
  query.options.regularExpression = true;
  const FindOutcome outcome = CollectDepositHits(fs_, query, cancel_);
  EXPECT_TRUE(outcome.hits.empty());
  EXPECT_EQ(outcome.limitHits, 1u);
  EXPECT_GT(outcome.examined, 10u);  // the walk went on past it
}

TEST_F(FindFixture, RaisedCancelStopsBeforeTheFirstEntry) {
  cancel_ = true;
  FindQuery query;
  query.text = u"*";
  for (int scope : {kFindScopeDeposits, kFindScopeTags, kFindScopeCategories}) {
    query.scope = scope;
    const FindOutcome outcome = CollectDepositHits(fs_, query, cancel_);
    EXPECT_TRUE(outcome.cancelled) << scope;
    EXPECT_EQ(outcome.examined, 0u) << scope;
    EXPECT_TRUE(outcome.hits.empty()) << scope;
  }
  const FindOutcome xmp = CollectXmpHits(fs_, query, cancel_);
  EXPECT_TRUE(xmp.cancelled);
  EXPECT_TRUE(xmp.hits.empty());
}

TEST_F(FindFixture, EmptyTextFindsNothingAndStaleTreeIsRebuiltFirst) {
  FindQuery query;
  EXPECT_TRUE(CollectDepositHits(fs_, query, cancel_).hits.empty());
  EXPECT_TRUE(CollectXmpHits(fs_, query, cancel_).hits.empty());
  ASSERT_TRUE(fs_.Flush());
  fs_.treeStale = true;
  query.text = u"x.txt";
  EXPECT_EQ(ShownLines(CollectDepositHits(fs_, query, cancel_)), (Lines{u"\\a\\x.txt"}));
  EXPECT_FALSE(fs_.treeStale);
}

}  // namespace
}  // namespace find_test

// Editing the XMP rows and writing them back into the sidecar deposit.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

#include <exempi/xmpconsts.h>

#include "app/sidecar/XmpSidecar.h"
#include "engine/base/DepositPath.h"
#include "engine/base/LastError.h"
#include "engine/tree/DirectoryRecords.h"
#include "pictures/properties/XmpProperties.h"
#include "resources/resource.h"
#include "tests/app/sidecar/EditHistorySidecar.h"
#include "tests/pictures/properties/PropertiesFixture.h"

namespace {

class XmpEditingTest : public PropertiesFixture {
 protected:
  void SetUp() override {
    PropertiesFixture::SetUp();
    for (const char16_t* name : {u"a.jpg", u"b.jpg"}) AddBytes(name, "no picture");
  }
  size_t Row(const char* name, const char* ns = nullptr) {
    const PropertyRows& rows = Model().Rows(PropertyTab::kXmp);
    for (size_t k = 0; k < rows.size(); ++k) {
      const XmpProperty& p = kXmpProperties[rows[k].xmpProperty];
      if (std::strcmp(p.name, name) == 0 && (!ns || std::strcmp(p.ns, ns) == 0)) return k;
    }
    ADD_FAILURE() << name;
    return 0;
  }
  std::u16string Shown(const char* name, const char* ns = nullptr) { return Model().Rows(PropertyTab::kXmp)[Row(name, ns)].value; }
  std::string SidecarText(const std::u16string& path) {
    std::vector<uint8_t> out;
    fs_.ReadDeposit(path, out);
    return {out.begin(), out.end()};
  }
  // The form bits of a Dublin Core property as the sidecar holds it.
  uint32_t Form(const std::u16string& sidecar, const char* name) {
    const std::string packet = SidecarText(sidecar);
    XmpPtr xmp = xmp_new_empty();
    uint32_t options = 0;
    XmpStringPtr value = xmp_string_new();
    if (!xmp_parse(xmp, packet.data(), packet.size()) || !xmp_get_property(xmp, NS_DC, name, value, &options)) options = ~0u;
    xmp_string_free(value);
    xmp_free(xmp);
    return options;
  }
  void PutSidecar(const std::u16string& name, const std::string& packet) { AddBytes(name, packet); }
};

// A packet whose title is `title`, as other programs write it.
std::string TitlePacket(const std::string& title) {
  return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
         "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt>"
         "<rdf:li xml:lang='x-default'>" + title + "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
}

// The UI thread's queue as the parse thread sees it: tasks run only when the test runs them.
class UiQueue {
 public:
  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
  }
  // Waits for a task and runs every one posted; false when none came (the parse never ended).
  bool RunPosted() {
    std::vector<std::function<void()>> run;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!posted_.wait_for(lock, std::chrono::seconds(30), [this] { return !tasks_.empty(); })) return false;
      run.swap(tasks_);
    }
    for (const auto& task : run) task();
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::vector<std::function<void()>> tasks_;
};

// Holds a parse until it is opened.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// A text per property that no other property holds, outside ASCII too.
std::u16string TextFor(int k) { return u"Wert \u00e4\u00df\u20ac " + Utf8ToUtf16(std::to_string(k)); }
}  // namespace

TEST_F(XmpEditingTest, EveryPropertyRoundTripsThroughTheSidecar) {
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  ASSERT_EQ(Model().Rows(PropertyTab::kXmp).size(), 31u);
  for (size_t k = 0; k < 31; ++k) {
    // Photoshop's city and country hold what IPTC Core's rows were given.
    if (k != 16 && k != 17) { EXPECT_EQ(Model().Rows(PropertyTab::kXmp)[k].value, u""); }
    ASSERT_TRUE(Model().EditXmp(k, TextFor(static_cast<int>(k)))) << k;
  }
  EXPECT_TRUE(Model().XmpModified());
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\b.jpg"));
  EXPECT_FALSE(Model().XmpModified());
  EXPECT_EQ(Model().Rows(PropertyTab::kXmp)[0].value, u"");
  model_.reset();  // a new pane reads only what reached the archive
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  // IPTC Core's city and country are stored where the writers keep them, Photoshop's, which the later
  // edits of the Photoshop rows replaced.
  const std::map<size_t, size_t> shared = {{7, 16}, {9, 17}};
  for (size_t k = 0; k < 31; ++k) {
    const size_t stored = shared.contains(k) ? shared.at(k) : k;
    EXPECT_EQ(Model().Rows(PropertyTab::kXmp)[k].value, TextFor(static_cast<int>(stored))) << k;
  }
  EXPECT_EQ(Form(u"\\pics\\a.xmp", "language") & XMP_PROP_ARRAY_FORM_MASK, XMP_PROP_VALUE_IS_ARRAY);
}

TEST_F(XmpEditingTest, TitlesAndArraysKeepTheirForms) {
  PutSidecar(u"a.xmp",
             "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
             "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
             "<dc:title><rdf:Alt><rdf:li xml:lang='de'>Titel</rdf:li><rdf:li xml:lang='fr'>Titre</rdf:li></rdf:Alt></dc:title>"
             "<dc:publisher><rdf:Seq><rdf:li>One</rdf:li><rdf:li>Two</rdf:li></rdf:Seq></dc:publisher>"
             "</rdf:Description></rdf:RDF>");
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));  // a bare rdf:RDF is read
  EXPECT_EQ(Shown("title"), u"Titel");                    // no x-default: the first alternative
  EXPECT_EQ(Shown("publisher"), u"One; Two");
  ASSERT_TRUE(Model().EditXmp(Row("publisher"), u"Three; Four; Five"));
  ASSERT_TRUE(Model().EditXmp(Row("title"), u"Neu"));
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\b.jpg"));
  const std::string packet = SidecarText(u"\\pics\\a.xmp");
  EXPECT_NE(Form(u"\\pics\\a.xmp", "publisher") & XMP_PROP_ARRAY_IS_ORDERED, 0u) << packet;
  EXPECT_NE(packet.find("Five"), std::string::npos);
  EXPECT_NE(packet.find("Titre"), std::string::npos);
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  EXPECT_EQ(Shown("title"), u"Neu");
  ASSERT_TRUE(Model().EditXmp(Row("title"), u""));  // emptying removes every alternative
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\b.jpg"));
  EXPECT_EQ(SidecarText(u"\\pics\\a.xmp").find("dc:title"), std::string::npos);
  EXPECT_EQ(SidecarText(u"\\pics\\a.xmp").find("Titre"), std::string::npos);
}

TEST_F(XmpEditingTest, ClickingTheShownDepositAgainKeepsUnsavedEdits) {
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  ASSERT_TRUE(Model().EditXmp(Row("title"), u"kept"));
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  EXPECT_EQ(Shown("title"), u"kept");
  EXPECT_FALSE(Model().XmpModified());  // because it was written
  EXPECT_NE(SidecarText(u"\\pics\\a.xmp").find("kept"), std::string::npos);
}

TEST_F(XmpEditingTest, AFailedWriteIsReportedAndKeepsTheEdit) {
  const std::u16string longName(kNameLimit - 2, u'n');  // the deposit fits, its sidecar's name does not
  AddBytes(longName, "no picture");
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\" + longName));
  ASSERT_TRUE(Model().EditXmp(Row("title"), u"pending"));
  EXPECT_FALSE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_NE(host_.messages[0].find(LoadResourceText(kIdsNameTooLong)), std::u16string::npos) << Utf16ToUtf8(host_.messages[0]);
  EXPECT_TRUE(Model().XmpModified());
  EXPECT_EQ(Model().Deposit(), u"\\pics\\" + longName);
  EXPECT_EQ(Shown("title"), u"pending");
  // A busy archive is no write either.
  host_.writable = false;
  EXPECT_FALSE(Model().WriteBack());
  EXPECT_EQ(host_.messages.size(), 2u);
  EXPECT_TRUE(Model().XmpModified());
}

// The tab says so itself, above the empty rows; no find list gets a line of it.
TEST_F(XmpEditingTest, AMalformedSidecarSaysSoInItsTabAboveEmptyRows) {
  PutSidecar(u"a.xmp", "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF");
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  const PropertyRows& rows = Model().Rows(PropertyTab::kXmp);
  ASSERT_EQ(rows.size(), 32u);
  EXPECT_EQ(rows[0].label, u"a.xmp");
  EXPECT_FALSE(rows[0].editable);
  EXPECT_NE(rows[0].value.find(u"a.xmp"), std::u16string::npos) << Utf16ToUtf8(rows[0].value);
  for (size_t k = 1; k < rows.size(); ++k) EXPECT_EQ(rows[k].value, u"") << k;
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(XmpEditingTest, EditingADepositThatSharesItsSidecarWarnsOnce) {
  AddBytes(u"a.png", "no picture");
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  ASSERT_TRUE(Model().EditXmp(Row("title"), u"one"));
  ASSERT_TRUE(Model().EditXmp(Row("Rating"), u"5"));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_NE(host_.messages[0].find(u"a.png"), std::u16string::npos);
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\b.jpg"));
  ASSERT_TRUE(Model().EditXmp(Row("title"), u"two"));
  EXPECT_EQ(host_.messages.size(), 1u);
}

TEST_F(XmpEditingTest, ClosingTheArchiveWritesPendingEditsAndForgetsTheDeposit) {
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  ASSERT_TRUE(Model().EditXmp(Row("title"), u"before close"));
  Model().ArchiveClosing();
  EXPECT_FALSE(Model().XmpModified());
  EXPECT_EQ(Model().Deposit(), u"");
  for (int tab = 0; tab < kPropertyTabCount; ++tab) EXPECT_TRUE(Model().Rows(static_cast<PropertyTab>(tab)).empty());
  ASSERT_TRUE(fs_.Close());
  // Another archive with a deposit of the same path never receives the old edits.
  ArchiveFileSystem other;
  ASSERT_TRUE(other.Create(Utf8ToUtf16(dir_ + "/other.cxa"), kDefaultArchiveSize));
  ASSERT_TRUE(other.CreateFolder(u"\\pics\\"));
  host_.fs = &other;
  model_.reset();
  EXPECT_FALSE(other.Exists(u"\\pics\\a.xmp", CDepositPath::kModeAbsolute));
  other.Close();
  host_.fs = &fs_;
  ASSERT_TRUE(fs_.Open(archive_));
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  EXPECT_EQ(Shown("title"), u"before close");
}

TEST_F(XmpEditingTest, ARefusedSidecarShowsTheOtherTabsAndWhyAndIsNeverOverwritten) {
  std::string packet;
  for (int i = 0; i < 150000; ++i) packet += "<a>";
  for (int i = 0; i < 150000; ++i) packet += "</a>";
  PutSidecar(u"a.xmp", packet);
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  EXPECT_FALSE(Model().Rows(PropertyTab::kFile).empty());
  const PropertyRows& rows = Model().Rows(PropertyTab::kXmp);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].editable);
  EXPECT_NE(rows[0].value.find(u"256"), std::u16string::npos) << Utf16ToUtf8(rows[0].value);
  EXPECT_NE(rows[0].description.find(u"a.xmp"), std::u16string::npos);
  EXPECT_FALSE(Model().EditXmp(0, u"new"));
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\b.jpg"));
  EXPECT_EQ(SidecarText(u"\\pics\\a.xmp"), packet);
}

// Real writers keep IPTC Core's city, state, country and headline, the event and the rights owner under
// other properties: the rows read those, and an edit goes where the file keeps the value.
TEST_F(XmpEditingTest, RowsReadAndWriteThePropertiesRealWritersUse) {
  const std::string disk = dir_ + "/w.xmp";
  const std::string command = "exiftool -q -q -o '" + disk + "' -XMP-photoshop:City=Bern -XMP-photoshop:State=BE "
                              "-XMP-photoshop:Country=Schweiz -XMP-photoshop:Headline=Markt "
                              "-XMP-iptcExt:Event=Zibelemärit -XMP-xmpRights:Owner=Anna -XMP-xmpRights:Owner=Ben";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  AddFile(u"a.xmp", disk);
  constexpr char kCore[] = "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/";
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  const struct {
    const char* name;
    const char* ns;
    const char16_t* shown;
  } rows[] = {{"City", kCore, u"Bern"},       {"ProvinceState", kCore, u"BE"}, {"Country", kCore, u"Schweiz"},
              {"Headline", kCore, u"Markt"}, {"Event", kCore, u"Zibelem\u00e4rit"},
              {"OwnerName", nullptr, u"Anna; Ben"}};
  for (const auto& row : rows) EXPECT_EQ(Shown(row.name, row.ns), row.shown) << row.name;
  ASSERT_TRUE(Model().EditXmp(Row("City", kCore), u"Thun"));
  EXPECT_EQ(Shown("City", "http://ns.adobe.com/photoshop/1.0/"), u"Thun");  // the same stored property
  ASSERT_TRUE(Model().EditXmp(Row("OwnerName"), u"Cleo; Dan"));
  ASSERT_TRUE(Model().EditXmp(Row("Event", kCore), u"Fasnacht"));
  // A new value goes under the writers' property too.
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\b.jpg"));
  ASSERT_TRUE(Model().EditXmp(Row("Headline", kCore), u"Neu"));
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  const std::string a = SidecarText(u"\\pics\\a.xmp"), b = SidecarText(u"\\pics\\b.xmp");
  for (const char* stored : {"Thun", "Cleo", "Dan", "Fasnacht", "photoshop:City", "xmpRights:Owner", "Iptc4xmpExt:Event"})
    EXPECT_NE(a.find(stored), std::string::npos) << stored << "\n" << a;
  EXPECT_EQ(a.find("Iptc4xmpCore:"), std::string::npos) << a;
  EXPECT_NE(b.find("photoshop:Headline"), std::string::npos) << b;
  EXPECT_EQ(Shown("Event", kCore), u"Fasnacht");
  // exiftool reads them back as what it wrote.
  std::ofstream(dir_ + "/back.xmp", std::ios::binary) << a;
  const std::string check = "exiftool -q -q -s3 -XMP-photoshop:City -XMP-iptcExt:Event -XMP-xmpRights:Owner '" +
                            dir_ + "/back.xmp' > '" + dir_ + "/back.txt'";
  ASSERT_EQ(std::system(check.c_str()), 0);
  std::ifstream in(dir_ + "/back.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Thun\nFasnacht\nCleo, Dan\n");
}

// A raw developer's 500-step history (4,500 properties over 500 parents, in a namespace the toolkit does not
// know) shows its title; an edit written back keeps the history where it was.
TEST_F(XmpEditingTest, ARealEditHistoryShowsItsTitleAndKeepsItsSteps) {
  PutSidecar(u"a.xmp", EditHistorySidecar());
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  EXPECT_EQ(Shown("title"), Utf8ToUtf16(kEditHistoryTitle));
  ASSERT_TRUE(Model().EditXmp(Row("title"), u"Harbour at noon"));
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\b.jpg"));
  const std::string written = SidecarText(u"\\pics\\a.xmp");
  EXPECT_NE(written.find("=\"http://darktable.sf.net/\""), std::string::npos) << written.substr(0, 2000);
  EXPECT_EQ(written.find("stand-in"), std::string::npos);
  const std::string disk = dir_ + "/history.xmp";
  std::ofstream(disk, std::ios::binary) << written;
  const std::string check = "exiftool -q -q -s3 -XMP-dc:Title '" + disk + "' > '" + disk + ".txt'";
  ASSERT_EQ(std::system(check.c_str()), 0);
  std::ifstream in(disk + ".txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Harbour at noon\n");
  size_t count = 0;
  for (size_t at = written.find("exposure"); at != std::string::npos; at = written.find("exposure", at + 1)) ++count;
  EXPECT_EQ(count, 500u);
}

// The parse runs beside the UI thread: the click returns with the other tabs while it is held, a parse that
// ends after another click is not shown, and the edit goes to the sidecar of the deposit it was made on.
TEST_F(XmpEditingTest, SidecarsAreParsedBesideTheUiThreadAndShownOnlyForTheirDeposit) {
  PutSidecar(u"a.xmp", TitlePacket("held A"));
  PutSidecar(u"b.xmp", TitlePacket("held B"));
  Gate gateA, gateB, startedA;
  UiQueue ui;
  model_ = std::make_unique<CPropertiesModel>(
      host_, MakeSidecarParseThread([&ui](std::function<void()> task) { ui.Post(std::move(task)); },
                                    [&](XmpPtr xmp, std::string_view packet, XmpPacketRefusal* refusal, XmpStandIns* standIns) {
                                      if (packet.find("held A") != std::string_view::npos) {
                                        startedA.Open();
                                        gateA.Wait();
                                      }
                                      if (packet.find("held B") != std::string_view::npos) gateB.Wait();
                                      return ParseXmpPacket(xmp, packet, refusal, standIns);
                                    }));
  // However the test ends, the parse thread is let go before the gates are.
  const std::shared_ptr<void> release(nullptr, [&](void*) {
    gateA.Open();
    gateB.Open();
    model_.reset();
  });
  int shown = 0;
  Model().OnXmpShown([&] { ++shown; });

  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  EXPECT_TRUE(Model().XmpLoading());
  EXPECT_TRUE(Model().Rows(PropertyTab::kXmp).empty());
  EXPECT_FALSE(Model().Rows(PropertyTab::kFile).empty());
  EXPECT_FALSE(Model().EditXmp(0, u"too early"));
  // The click on b comes while a's parse runs (one that has not started yet is dropped unparsed).
  startedA.Wait();
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\b.jpg"));
  // a's parse ends while b's is held: its result is dropped.
  gateA.Open();
  ASSERT_TRUE(ui.RunPosted());
  EXPECT_TRUE(Model().XmpLoading());
  EXPECT_TRUE(Model().Rows(PropertyTab::kXmp).empty());
  EXPECT_EQ(shown, 0);
  gateB.Open();
  while (Model().XmpLoading()) ASSERT_TRUE(ui.RunPosted());
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Model().Deposit(), u"\\pics\\b.jpg");
  EXPECT_EQ(Shown("title"), u"held B");

  ASSERT_TRUE(Model().EditXmp(Row("title"), u"edited on b"));
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  EXPECT_NE(SidecarText(u"\\pics\\b.xmp").find("edited on b"), std::string::npos);
  EXPECT_EQ(SidecarText(u"\\pics\\a.xmp").find("edited on b"), std::string::npos);
  while (Model().XmpLoading()) ASSERT_TRUE(ui.RunPosted());
  EXPECT_EQ(Shown("title"), u"held A");
  EXPECT_TRUE(host_.messages.empty());
}

// A large sidecar is read a piece per UI event; written between two pieces (or a worker ran), it is read
// again from its start, so the tab never shows a mix of two packets.
TEST_F(XmpEditingTest, ALargeSidecarIsReadInPiecesAndAgainWhenItChangedBetweenThem) {
  struct SteppingHost : RecordingHost {
    std::vector<std::function<void(bool)>> steps;
    bool ReadLater(std::function<void(bool)> step) override {
      steps.push_back(std::move(step));
      return true;
    }
  } host;
  host.fs = &fs_;
  const std::string padding(700 * 1024, 'x');
  PutSidecar(u"a.xmp", TitlePacket("first " + padding));
  model_ = std::make_unique<CPropertiesModel>(host);
  const auto runStep = [&](bool unchanged) {
    ASSERT_EQ(host.steps.size(), 1u);
    const std::function<void(bool)> step = std::move(host.steps.front());
    host.steps.clear();
    step(unchanged);
  };
  const auto replaceSidecar = [&](const std::string& packet) {
    ASSERT_TRUE(fs_.DeleteDeposit(u"\\pics\\a.xmp"));
    PutSidecar(u"a.xmp", packet);
  };
  const auto title = [&] { return Utf16ToUtf8(Shown("title")).substr(0, 6); };

  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  EXPECT_TRUE(Model().XmpLoading());
  runStep(true);
  EXPECT_TRUE(Model().XmpLoading());
  // Longer now: the size says it changed.
  replaceSidecar(TitlePacket("second " + padding));
  while (Model().XmpLoading()) runStep(true);
  EXPECT_EQ(title(), "second");

  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  runStep(true);
  // As long as before, with the same times: only the worker's run says so.
  replaceSidecar(TitlePacket("third! " + padding));
  runStep(false);
  while (Model().XmpLoading()) runStep(true);
  EXPECT_EQ(title(), "third!");
  EXPECT_EQ(Model().Rows(PropertyTab::kXmp).size(), 31u);
}

TEST_F(XmpEditingTest, APendingEditDiesWithItsDeposit) {
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  ASSERT_TRUE(Model().EditXmp(Row("title"), u"gone"));
  ASSERT_TRUE(fs_.DeleteDeposit(u"\\pics\\a.jpg"));
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\b.jpg"));
  EXPECT_FALSE(fs_.Exists(u"\\pics\\a.xmp", CDepositPath::kModeAbsolute));
  EXPECT_TRUE(host_.messages.empty());
  AddBytes(u"a.jpg", "a new picture of the old name");
  ASSERT_TRUE(Model().SelectDeposit(u"\\pics\\a.jpg"));
  EXPECT_EQ(Shown("title"), u"");
}

/*
 * Runs PlaceSidecarAlong over a table of prepared folders and compares both its answer and what
 * a.xmp is afterwards. Add makes each deposit together with its folder, and the loop then offers
 * the same incoming sidecar for that folder's a.jpg. Tags live in the global g_tagStore, so the
 * loop clears it before a case sets up its own. The last calls try a deposit that is absent and
 * one that itself has a sidecar's name.
 */
#include "DepositFixture.h"
#include "app/deposits/SidecarCarry.h"
#include "engine/labels/TagStore.h"

namespace {

class SidecarPlaceTest : public DepositFixture {
 protected:
  void Add(std::u16string_view path, const std::string& content) {
    DepositInfo info;
    info.data = reinterpret_cast<const uint8_t*>(content.data());
    info.size = content.size();
    info.name = FileNamePart(path);
    // The substr keeps the last backslash, so \t6\a.xmp\inner makes the folder \t6\a.xmp\, which
    // is how one table entry yields a folder with the sidecar's name. The call must also succeed
    // for a folder that exists, since a case adds several deposits to one.
    ASSERT_TRUE(fs_.CreateFolder(path.substr(0, path.rfind(u'\\') + 1)));
    ASSERT_TRUE(fs_.AddFileAt(path, info)) << Utf16ToUtf8(path);
  }
};

// A sidecar that came from elsewhere with a.jpg lands beside it only where it overwrites no other deposit's.
TEST_F(SidecarPlaceTest, ASidecarFromElsewhereNeverOverwritesAnotherDepositsOwn) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::u16string, std::string>> before;  // besides a.jpg, in the case's folder
    bool replaced;
    bool tagged;  // a tag refers to the sidecar there
    SidecarCarry expected;
    const char* sidecarAfter;  // what a.xmp holds then, null: none
  };
  const std::vector<Case> cases = {
      {"a free place", {}, false, false, SidecarCarry::kCarried, "incoming"},
      {"another deposit's", {{u"a.png", "png"}, {u"a.xmp", "png's"}}, false, false, SidecarCarry::kKept,
       "png's"},
      {"an unpaired one, no replace", {{u"a.xmp", "old"}}, false, false, SidecarCarry::kKept, "old"},
      {"the replaced deposit's alone", {{u"a.xmp", "old"}}, true, false, SidecarCarry::kCarried, "incoming"},
      {"the replaced one's, shared", {{u"a.png", "png"}, {u"a.xmp", "shared"}}, true, false,
       SidecarCarry::kKept, "shared"},
      {"the replaced one's, tagged", {{u"a.xmp", "tagged"}}, true, true, SidecarCarry::kKept, "tagged"},
      {"a folder of that name", {{u"a.xmp\\inner", "x"}}, true, false, SidecarCarry::kKept, nullptr},
  };
  const std::string incoming = "incoming";
  DepositInfo sidecar;
  sidecar.data = reinterpret_cast<const uint8_t*>(incoming.data());
  sidecar.size = incoming.size();
  sidecar.attributes = 0x20;
  sidecar.lastWrite = 1700000000;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::u16string folder = u"\\t" + Utf8ToUtf16(std::to_string(i)) + u"\\";
    g_tagStore.Clear();
    for (const auto& [name, content] : c.before) Add(folder + name, content);
    Add(folder + u"a.jpg", "photo");
    // This reference is the only difference from the case of the replaced deposit's lone sidecar,
    // and it turns kCarried into kKept.
    if (c.tagged) g_tagStore.tags.push_back({u"k", {TagItem{folder, u"a.xmp"}}});
    EXPECT_EQ(PlaceSidecarAlong(fs_, folder + u"a.jpg", c.replaced, sidecar), c.expected);
    if (c.sidecarAfter) {
      EXPECT_EQ(Deposit(folder + u"a.xmp"), c.sidecarAfter);
    } else {
      EXPECT_TRUE(fs_.FolderExists(folder + u"a.xmp"));
    }
    if (c.expected == SidecarCarry::kCarried) {
      // The sidecar's own time has to arrive with its bytes, not the time of placing.
      EXPECT_EQ(fs_.GetItemDetail(folder + u"a.xmp")->LastWriteTime(), 1700000000);
    }
  }
  g_tagStore.Clear();
  // Nothing is placed beside a deposit that is not there, nor over the deposit itself.
  EXPECT_EQ(PlaceSidecarAlong(fs_, u"\\t\\gone.jpg", false, sidecar), SidecarCarry::kNone);
  EXPECT_FALSE(HasEntry(u"\\t\\gone.xmp"));
  Add(u"\\t\\b.xmp", "itself");
  EXPECT_EQ(PlaceSidecarAlong(fs_, u"\\t\\b.xmp", true, sidecar), SidecarCarry::kNone);
  EXPECT_EQ(Deposit(u"\\t\\b.xmp"), "itself");
}

}  // namespace

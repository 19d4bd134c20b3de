// One flush that carries several changes in one folder: the patched listing must list exactly the folder's
// children, as the plain rewrite would, in a subfolder and in the root.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VolumeFixture.h"
#include "model/ArchiveModel.h"

namespace {

using archive_model::Sequence;

// Runs named groups of changes against a folder filled and flushed beforehand, then flushes once
// more and checks the result. Change sets take the folder as a parameter, so the same one runs in
// "\f" and in the root. Faults travel as strings: empty means success, and Steps and the loops
// pass on the first other text, which fails the test's assertion.
struct ChangeSet {
  const char* what;
  int children;  // deposits n0.bin, n1.bin, ... in the folder before the changes
  std::function<std::string(Sequence&, const std::u16string& folder)> apply;
};

// The root's path already ends in the separator: "x.bin" gives "\x.bin" there and "\f\x.bin" in
// "\f".
std::u16string In(const std::u16string& folder, const std::u16string& leaf) {
  return folder == u"\\" ? u"\\" + leaf : folder + u"\\" + leaf;
}

std::u16string N(const std::u16string& folder, int i) { return In(folder, u"n" + Utf8ToUtf16(std::to_string(i)) + u".bin"); }

// Runs the steps in order, the first fault ending them.
std::string Steps(std::initializer_list<std::function<std::string()>> steps) {
  // The lambdas capture by reference, which holds because they run here, before the caller's
  // arguments go out of scope.
  for (const auto& step : steps) {
    if (std::string fault = step(); !fault.empty()) return fault;
  }
  return "";
}

const std::vector<ChangeSet>& ChangeSets() {
  static const std::vector<ChangeSet> sets = {
      {"delete the 1st and 3rd of 4", 4,
       [](Sequence& s, const std::u16string& f) {
         // Numbers count from 0, so n1 and n3 stay.
         return Steps({[&] { return s.Delete(N(f, 0)); }, [&] { return s.Delete(N(f, 2)); }});
       }},
      {"three renames to other lengths", 8,
       [](Sequence& s, const std::u16string& f) {
         // Names of 6 units become 23, 41 and 5 units, so entries both grow and shrink within one
         // flush.
         return Steps({[&] { return s.Rename(N(f, 0), u"renamed twenty four.bin"); },
                       [&] { return s.Rename(N(f, 1), u"renamed to a name of forty units long.bin"); },
                       [&] { return s.Rename(N(f, 6), u"r.bin"); }});
       }},
      {"delete, rename and add in a folder of 20", 20,
       [](Sequence& s, const std::u16string& f) {
         // Two deletions and two additions leave 20 children again, but not the same ones.
         return Steps({[&] { return s.Delete(N(f, 4)); },
                       [&] { return s.Rename(N(f, 9), u"renamed to a longer name, 9.bin"); },
                       [&] { return s.AddDeposit(In(f, u"added.bin"), 2000, 300); },
                       [&] { return s.Delete(N(f, 15)); },
                       [&] { return s.Rename(N(f, 2), u"s.bin"); },
                       [&] { return s.AddDeposit(In(f, u"a second one added, with a long name.bin"), 10, 0); }});
       }},
      {"a move out, a move in and a new folder", 6,
       [](Sequence& s, const std::u16string& f) {
         // The deposit moved in is the one the test puts into "\other" before any set runs.
         return Steps({[&] { return s.Move(N(f, 1), u"\\other"); },
                       [&] { return s.Move(u"\\other\\o0 with a longer name.bin", f); },
                       [&] { return s.AddFolder(In(f, u"New Folder")); },
                       [&] { return s.Delete(N(f, 4)); }});
       }},
      {"every child but the last deleted, then one added", 10,
       [](Sequence& s, const std::u16string& f) {
         // Removes n0 to n8; n9 stays and is joined by x.bin.
         for (int i = 0; i < 9; ++i) {
           if (std::string fault = s.Delete(N(f, i)); !fault.empty()) return fault;
         }
         return s.AddDeposit(In(f, u"x.bin"), 5, 5);
       }},
      {"renames to longer names, then the first deleted", 12,
       [](Sequence& s, const std::u16string& f) {
         // Renames n2, n5, n8 and n11; n0, deleted afterwards, is none of them.
         for (int i = 2; i < 12; i += 3) {
           if (std::string fault = s.Rename(N(f, i), u"longer name number " + Utf8ToUtf16(std::to_string(i)) + u".bin");
               !fault.empty()) {
             return fault;
           }
         }
         return s.Delete(N(f, 0));
       }},
  };
  return sets;
}

class ListingPatchTest : public VolumeFixture {};

TEST_F(ListingPatchTest, OneFlushOfManyChangesLeavesTheFolderWhole) {
  for (const std::u16string folder : {u"\\f", u"\\"}) {
    for (const ChangeSet& set : ChangeSets()) {
      SCOPED_TRACE(std::string(set.what) + (folder == u"\\" ? " in the root" : " in a subfolder"));
      archive_model::SeededChoices choices(7);
      Sequence s(path_, choices, {});
      ASSERT_TRUE(s.Start());
      ASSERT_EQ(s.AddFolder(u"\\other"), "");
      // In the root pass "\other" is itself a child of the folder under test, beside the numbered
      // deposits.
      ASSERT_EQ(s.AddDeposit(u"\\other\\o0 with a longer name.bin", 100, 50), "");
      if (folder != u"\\") { ASSERT_EQ(s.AddFolder(folder), ""); }
      for (int i = 0; i < set.children; ++i) ASSERT_EQ(s.AddDeposit(N(folder, i), 3000, 200), "");
      // Puts the starting children on disk first; without this flush they and the changes would go
      // out together.
      ASSERT_EQ(s.FlushAndCheck(true), "");
      ASSERT_EQ(set.apply(s, folder), "");
      // The flush, what is on disk, what a fresh open reads and the checks.
      EXPECT_EQ(s.FlushAndCheck(true), "");
    }
  }
}

}  // namespace

// archive_bench's find command on the fixture archive: the hit lines and the exit status.
#include "FindFixture.h"

#include <sstream>

#include "../../engine/BenchCommand.h"

namespace find_test {
namespace {

// Runs the find command through RunArchiveBench on the fixture's archive file and compares the
// printed lines and the exit status. The test closes the archive before the command opens the same
// file by its path. The cases expect status 0 with hits, 1 without and 2 for arguments or an
// archive the command can't use.
class FindCommandTest : public FindFixture {
 protected:
  // The hit lines (stdout only: the counts and the XMP toolkit's complaints go to stderr) and the exit status.
  int Find(const std::string& args, std::vector<std::string>& lines) {
    std::string output;
    // args goes in as written, so a case with a wildcard or backslash brings its own quotes.
    const int status = RunArchiveBench("find '" + dir_ + "/f.cxa' " + args, &output, false);
    std::istringstream in(output);
    lines.clear();
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return status;
  }
};

TEST_F(FindCommandTest, PrintsTheHitLinesAndSaysByItsStatusWhetherThereWereAny) {
  ASSERT_TRUE(fs_.Close());
  // The bytes C3 BC are "ü" in UTF-8: beach.xmp has it in the city Zürich, sunset.xmp in the
  // title's "über".
  const struct {
    const char* args;
    int status;
    std::vector<std::string> lines;
  } cases[] = {
      {"'*.jpg'", 0, {"\\Deep\\1\\2\\3\\deep.jpg", "\\Photos\\2020\\beach.jpg", "\\Photos\\2020\\BEACH12.JPG"}},
      {"JPG --case", 0, {"\\Photos\\2020\\BEACH12.JPG"}},
      {"'beach\\d' --regex --word", 1, {}},
      {"'*.md;*.png' --wildcard", 0, {"\\Docs\\notes.md", "\\Photos\\sunset.png"}},
      {"beach --scope tags", 0, {"TAG: \\Family\\beach.jpg"}},
      {"sunset --scope categories", 0, {"CATEGORY: \\Holidays\\sunset.png"}},
      {"Summer --xmp --from 2021-06-10 --to 2021-06-12", 0, {"\\Photos\\2020\\beach.xmp"}},
      {"'\xC3\xBC' --xmp", 0, {"\\Photos\\2020\\beach.xmp", "\\Photos\\sunset.xmp"}},
      {"nowhere --picture", 1, {}},
      {"readme --picture", 1, {}},
      {"deep --picture", 0, {"\\Deep\\1\\2\\3\\deep.jpg"}},
      {"x --from 2021-06-10", 2, {}},
      {"x --scope everything", 2, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    EXPECT_EQ(Find(c.args, lines), c.status) << c.args;
    EXPECT_EQ(lines, c.lines) << c.args;
  }
  // A missing archive gives 2, not the 1 of a search without hits.
  std::string output;
  EXPECT_EQ(RunArchiveBench("find '" + dir_ + "/missing.cxa' x", &output), 2);
}

}  // namespace
}  // namespace find_test

#include <gtest/gtest.h>

#include "app/shell/RenamedPath.h"

// A renamed item moves itself and what lies below it, never a sibling whose name only begins like it.
TEST(RenamedPath, TheItemAndWhatLiesBelowItFollowNothingElse)
{
    // The match ends at a whole path part: "\a\x" takes "\a\x\y.png" along but not "\a\xy.png". A
    // closing backslash on the old or new name makes no difference, and the result has one only if
    // the path had it. Renaming the root moves nothing.
    const struct {
        std::u16string_view path, from, to;
        std::optional<std::u16string> after;
    } cases[] = {
        {u"\\a\\b.png", u"\\a\\b.png", u"\\a\\c.png", u"\\a\\c.png"},
        {u"\\a\\x\\y.png", u"\\a\\x", u"\\a\\z", u"\\a\\z\\y.png"},
        {u"\\a\\x\\", u"\\a\\x\\", u"\\a\\z", u"\\a\\z\\"},
        {u"\\a\\x\\deep\\", u"\\a\\x", u"\\a\\z\\", u"\\a\\z\\deep\\"},
        {u"\\a\\xy.png", u"\\a\\x", u"\\a\\z", std::nullopt},
        {u"\\a\\b.png", u"\\a\\b.pn", u"\\a\\c", std::nullopt},
        {u"\\b.png", u"\\a", u"\\c", std::nullopt},
        {u"\\a\\b.png", u"\\", u"\\c", std::nullopt},
        {u"", u"\\a", u"\\c", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<std::u16string> after = PathAfterRename(c.path, c.from, c.to);
        EXPECT_EQ(after, c.after) << std::string(c.path.begin(), c.path.end()) << " "
                                  << std::string(c.from.begin(), c.from.end());
    }
}

// The last part is exchanged and the folder before it kept. A closing backslash is ignored when
// finding that part and is not put back, so "\K\S1\" becomes "\K\L".
TEST(RenamedPath, ANewNameStaysInTheItemsFolder)
{
    EXPECT_EQ(PathWithNewName(u"\\K\\S1\\", u"L"), u"\\K\\L");
    EXPECT_EQ(PathWithNewName(u"\\Holiday", u"Trip"), u"\\Trip");
    EXPECT_EQ(PathWithNewName(u"a.png", u"b.png"), u"b.png");
}

/*
 * Runs FormatMessageText over a table of patterns, arguments and expected texts. A row also says
 * whether all placeholders found a fitting argument, since the text is produced either way.
 */
#include <gtest/gtest.h>

#include "platform/MessageFormat.h"

namespace {

// A doubled percent sign comes out as one: "%6!s!%%" with "12.5" gives "12.5%".
const char16_t kFragStatistics[] =
    u"Frag numbers:\t%1!u! blocks\r\nGap Numbers:\t%2!u! blocks\r\nFrag Size:\t%3!s!\r\nGap Size:\t%4!s!\t\r\n"
    u"Allocated Size:\t%5!s!\t\r\nFrag Rate:\t%6!s!%%\t\r\nGap Rate:\t%7!s!%%\t";

TEST(FormatMessage, Table)
{
    const struct {
        std::u16string pattern;
        std::vector<MessageArg> args;
        std::u16string expected;
        // False when a placeholder has no argument or one of the wrong kind, such as -5 for !u!.
        // That placeholder then renders empty and the rest still appears: "%1 %2" with one insert
        // gives "only ".
        bool matched;
    } cases[] = {
        {u"%1!d! deposits\uFF0C %2!d! folders", {3, 4}, u"3 deposits\uFF0C 4 folders", true},
        {u"%1!d! deposits\uFF0C %2!d! categories", {-1, 0u}, u"-1 deposits\uFF0C 0 categories", true},
        {kFragStatistics,
         {7u, 2u, u"1 MB", u"2 MB", u"3 MB", u"12.5", u"4"},
         u"Frag numbers:\t7 blocks\r\nGap Numbers:\t2 blocks\r\nFrag Size:\t1 MB\r\nGap Size:\t2 MB\t\r\n"
         u"Allocated Size:\t3 MB\t\r\nFrag Rate:\t12.5%\t\r\nGap Rate:\t4%\t",
         true},
        // One pass: an insert that holds a placeholder stays as it is.
        {u"Create deposit %1 or not ?", {u"a%2b"}, u"Create deposit a%2b or not ?", true},
        {u"\"%1\" and \"%2\"", {u"%2", u"x"}, u"\"%2\" and \"x\"", true},
        // A missing insert renders empty.
        {u"There is new version: %1, do you want download ?", {}, u"There is new version: , do you want download ?",
         false},
        {u"%1 %2", {u"only"}, u"only ", false},
        // Inserts are checked against their arguments.
        {u"%1!d! items", {u"three"}, u" items", false},
        {u"%1!u! items", {-5}, u" items", false},
        {u"name %1", {42}, u"name ", false},
        {u"%1!x!", {255u}, u"ff", true},
        // Whatever is not a placeholder is literal.
        {u"100% sure, %0 and %", {}, u"100% sure, %0 and %", true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so a call that never writes the flag fails
        // the check.
        bool matched = !c.matched;
        EXPECT_EQ(FormatMessageText(c.pattern, c.args, &matched), c.expected);
        EXPECT_EQ(matched, c.matched);
    }
}

}  // namespace

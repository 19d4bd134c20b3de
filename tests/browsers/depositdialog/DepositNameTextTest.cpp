/*
 * Checks the text functions behind the dialog's name box, which work on strings alone and so need
 * no archive or fixture. Typed text is split into names, a name without an extension gets the
 * default one, and chosen names are joined into text that the splitter can read again.
 */
#include "browsers/depositdialog/DepositNameText.h"

#include <gtest/gtest.h>

#include "engine/base/WideString.h"

TEST(DepositNameTextTest, NamesSplitAtQuotesAndKeepInnerBlanks) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> names;
  };
  // Quotes separate names even with no blank between them, and an unclosed quote runs to the end
  // of the text.
  const std::vector<Case> cases = {
      {u"a.jpg", {u"a.jpg"}},
      {u"  my pic.jpg  ", {u"my pic.jpg"}},
      {u"\"a b.jpg\" \"c.jpg\"", {u"a b.jpg", u"c.jpg"}},
      {u"\"a b.jpg\"\"c.jpg\"", {u"a b.jpg", u"c.jpg"}},
      {u"\"unclosed name", {u"unclosed name"}},
      {u"\" \"  \"\"", {}},
      {u"", {}},
      {u"\t\\Photos\\x y.png\t", {u"\\Photos\\x y.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    EXPECT_EQ(ParseDepositNames(c.text), c.names);
  }
}

TEST(DepositNameTextTest, DefaultExtensionOnlyForNamesWithoutOne) {
  struct Case {
    std::u16string name, extension, result;
  };
  // Only the part after the last separator is searched for a dot, and the extension is cut to
  // three characters, so "jpeg" gives "pic.jpe".
  const std::vector<Case> cases = {
      {u"pic", u"jpg", u"pic.jpg"},        {u"pic", u"jpeg", u"pic.jpe"},
      {u"pic", u"", u"pic"},               {u"pic.png", u"jpg", u"pic.png"},
      {u"v1.0\\pic", u"jpg", u"v1.0\\pic.jpg"}, {u"Folder\\", u"jpg", u"Folder\\"},
      {u"a.", u"jpg", u"a."},              {u"pic", u"j", u"pic.j"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name + u" " + c.extension));
    EXPECT_EQ(WithDefaultExtension(c.name, c.extension), c.result);
  }
}

TEST(DepositNameTextTest, ChosenNamesAreQuotedOnlyWhenSeveral) {
  EXPECT_EQ(JoinDepositNames({u"my pic.jpg"}), u"my pic.jpg");
  EXPECT_EQ(JoinDepositNames({u"my pic.jpg", u"b.png", u"c"}), u"\"my pic.jpg\" \"b.png\" \"c\"");
  EXPECT_EQ(JoinDepositNames({}), u"");
  // What the list puts in the box reads back as the same names.
  const std::vector<std::u16string> names = {u"a b", u" lead", u"x.jpg"};
  // Blanks at the ends of a quoted name are trimmed on reading.
  EXPECT_EQ(ParseDepositNames(JoinDepositNames(names)), (std::vector<std::u16string>{u"a b", u"lead", u"x.jpg"}));
}

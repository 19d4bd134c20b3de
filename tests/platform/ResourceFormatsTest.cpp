/*
 * Feeds hand-written byte sequences to the parsers for menus, accelerator tables, icon and cursor
 * groups, toolbars and dialog init data. Words turns 16-bit values into the little-endian bytes
 * the parsers take. One test checks the decoded fields of well-formed data; the other cuts valid
 * data short and then tries bad headers, oversized counts and endless nesting, each of which must
 * be refused.
 */
#include "platform/ResourceAccelerators.h"
#include "platform/ResourceDialogInit.h"
#include "platform/ResourceGroup.h"
#include "platform/ResourceMenu.h"
#include "platform/ResourceToolbar.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace {

std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> out;
    for (uint16_t w : words) {
        out.push_back(w & 0xFF);
        out.push_back(w >> 8);
    }
    return out;
}

// A menu "&File" [ "&Open" 100 checked; separator; "Sub" [ "X" 101 ] ].
std::vector<uint8_t> SampleMenu() {
    // After two header words, an item is flags, id and zero-terminated text, but a pop-up has no
    // id. The end flag closes the level the item belongs to: on S it ends the list inside F, yet
    // S's own items still follow. Three zero words form the separator.
    return Words({0, 0, kMenuPopup | kMenuEnd, u'&', u'F', 0, kMenuChecked, 100, u'&', u'O', 0, 0, 0, 0,
                  kMenuPopup | kMenuEnd, u'S', 0, kMenuEnd, 101, u'X', 0});
}

TEST(ResourceFormats, ParsesWellFormedResources) {
    std::vector<MenuTemplateItem> menu;
    std::string error;
    ASSERT_TRUE(ParseMenuTemplate(SampleMenu(), menu, error)) << error;
    ASSERT_EQ(menu.size(), 1u);
    ASSERT_EQ(menu[0].items.size(), 3u);
    EXPECT_EQ(menu[0].text, u"&F");
    EXPECT_TRUE(menu[0].items[0].IsChecked());
    EXPECT_EQ(menu[0].items[0].id, 100);
    EXPECT_TRUE(menu[0].items[1].IsSeparator());
    EXPECT_EQ(menu[0].items[2].items.at(0).id, 101);

    std::vector<AcceleratorEntry> accelerators;
    // Each entry takes four words: flags, key, command and padding. The 0x80 in the second entry's
    // flags marks the end of the table.
    ASSERT_TRUE(ParseAcceleratorTable(Words({0x09, 'C', 57634, 0, 0x81, 0x70, 57670, 0}), accelerators, error));
    ASSERT_EQ(accelerators.size(), 2u);
    // 0x81 went in and just the virtual key flag comes out, so the end mark must be stripped.
    EXPECT_EQ(accelerators[1].flags, kAccelVirtualKey);

    std::vector<ResourceGroupImage> images;
    // In an icon entry, width and height are single bytes, so 0x2020 is 32 by 32. The size is a
    // double word, low half first: 0x08A8, 0.
    ASSERT_TRUE(ParseResourceGroup(Words({0, 1, 1, 0x2020, 0, 1, 32, 0x08A8, 0, 7}), false, images, error)) << error;
    EXPECT_EQ(images.at(0).width, 32);
    EXPECT_EQ(images[0].bitCount, 32);
    EXPECT_EQ(images[0].bytes, 0x8A8u);
    EXPECT_EQ(images[0].imageId, 7);

    ToolbarLayout toolbar;
    ASSERT_TRUE(ParseToolbarLayout(Words({1, 16, 15, 3, 33102, 0, 57632}), toolbar, error));
    // Command 0 stays in the list, so positions match the resource.
    EXPECT_EQ(toolbar.commands, (std::vector<uint16_t>{33102, 0, 57632}));

    std::vector<DialogInitRecord> records;
    // The length is a double word, here 5. The words 0x2034 and 0x4247 give the bytes of "4 GB",
    // and the fifth byte is the low half of the next zero word.
    ASSERT_TRUE(ParseDialogInit(Words({1027, 0x0403, 5, 0, 0x2034, 0x4247, 0, 0}), records, error)) << error;
    ASSERT_EQ(records.size(), 1u);
    // The explicit length 5 keeps the terminating zero in the comparison.
    EXPECT_EQ(std::string(records[0].data.begin(), records[0].data.end()), std::string("4 GB\0", 5));
}

TEST(ResourceFormats, EveryTruncationAndBadHeaderIsAnError) {
    using Parser = std::function<bool(std::span<const uint8_t>, std::string&)>;
    // The lambdas give parsers with different result types one signature; the parsed result is
    // thrown away, since just success and the message matter here.
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        Parser parse;
    } cases[] = {
        {"menu", SampleMenu(),
         [](auto d, auto& e) { std::vector<MenuTemplateItem> m; return ParseMenuTemplate(d, m, e); }},
        {"accelerators", Words({0x09, 'C', 57634, 0, 0x81, 0x70, 57670, 0}),
         [](auto d, auto& e) { std::vector<AcceleratorEntry> a; return ParseAcceleratorTable(d, a, e); }},
        {"icon group", Words({0, 1, 2, 0x1010, 0, 1, 8, 0x100, 0, 1, 0x2020, 0, 1, 8, 0x100, 0, 2}),
         [](auto d, auto& e) { std::vector<ResourceGroupImage> g; return ParseResourceGroup(d, false, g, e); }},
        {"cursor group", Words({0, 2, 1, 32, 64, 1, 1, 0x134, 0, 3}),
         [](auto d, auto& e) { std::vector<ResourceGroupImage> g; return ParseResourceGroup(d, true, g, e); }},
        {"toolbar", Words({1, 16, 15, 2, 1, 2}),
         [](auto d, auto& e) { ToolbarLayout t; return ParseToolbarLayout(d, t, e); }},
        {"dialog init", Words({1027, 0x0403, 3, 0, 0x4241, 0, 0}),
         [](auto d, auto& e) { std::vector<DialogInitRecord> r; return ParseDialogInit(d, r, e); }},
    };
    for (const Case& c : cases) {
        std::string error;
        // The whole data must parse first, otherwise a refused cut would prove nothing.
        ASSERT_TRUE(c.parse(c.data, error)) << c.what << ": " << error;
        // Cutting anywhere before the last word loses the end mark, a count or a terminator.
        for (size_t size = 0; size + 2 <= c.data.size(); ++size) {
            // Odd sizes are tried too, but not the loss of the last byte alone. The dialog data
            // shows why: 8 bytes of header, 3 of text and 2 of end mark make 13 of its 14 bytes.
            std::vector<uint8_t> cut(c.data.begin(), c.data.begin() + size);
            // Cleared so that each cut has to produce its own message.
            error.clear();
            EXPECT_FALSE(c.parse(cut, error)) << c.what << " cut to " << size;
            EXPECT_FALSE(error.empty()) << c.what << " cut to " << size;
        }
    }
    std::string error;
    std::vector<MenuTemplateItem> menu;
    EXPECT_FALSE(ParseMenuTemplate(Words({1, 4, 0, 0}), menu, error)) << "extended menus are not ours";
    EXPECT_FALSE(ParseMenuTemplate(Words({0, 0xFFFF, 0}), menu, error)) << "header beyond the data";
    std::vector<ResourceGroupImage> images;
    EXPECT_FALSE(ParseResourceGroup(Words({0, 1, 0xFFFF}), false, images, error)) << "huge count";
    // The count is 0, so the type word 2 is the one ground for refusal.
    EXPECT_FALSE(ParseResourceGroup(Words({0, 2, 0}), false, images, error)) << "cursor group read as icons";
    ToolbarLayout toolbar;
    EXPECT_FALSE(ParseToolbarLayout(Words({2, 16, 15, 0}), toolbar, error)) << "unknown version";
    EXPECT_FALSE(ParseToolbarLayout(Words({1, 16, 15, 0xFFFF}), toolbar, error)) << "huge count";
    std::vector<DialogInitRecord> records;
    EXPECT_FALSE(ParseDialogInit(Words({1027, 0x0403, 0xFFFF, 0xFFFF}), records, error)) << "huge length";
    // Pop-ups that never end nest until the depth limit.
    std::vector<uint16_t> deep = {0, 0};
    // None of the 40 pop-ups carries an end flag, so each opens one level inside the one before.
    for (int i = 0; i < 40; ++i) deep.insert(deep.end(), {kMenuPopup, u'x', 0});
    std::vector<uint8_t> bytes;
    for (uint16_t w : deep) bytes.insert(bytes.end(), {static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)});
    EXPECT_FALSE(ParseMenuTemplate(bytes, menu, error));
    // The data also runs out without an end mark, so a false result alone would not show that the
    // depth limit took effect; the message does.
    EXPECT_NE(error.find("deeply"), std::string::npos) << error;
}

}  // namespace

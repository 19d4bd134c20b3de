// One small well-formed resource of each kind the language libraries hold, and the seeds of one resource
// type: those samples plus the resources of that type in the libraries given to --write-seeds.
#pragma once

#include "platform/PeResourceReader.h"
#include "platform/ResourceMenu.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string_view>

// "&File" [ "&Open" 100 checked; separator; "Sub" [ "X" 101 ] ].
inline FuzzInput SampleMenu()
{
    return Words({0, 0, kMenuPopup | kMenuEnd, u'&', u'F', 0, kMenuChecked, 100, u'&', u'O', 0, 0, 0, 0,
                  kMenuPopup | kMenuEnd, u'S', 0, kMenuEnd, 101, u'X', 0});
}

inline FuzzInput SampleAccelerators() { return Words({0x09, 'C', 57634, 0, 0x81, 0x70, 57670, 0}); }
inline FuzzInput SampleIconGroup() { return Words({0, 1, 1, 0x2020, 0, 1, 32, 0x08A8, 0, 7}); }
inline FuzzInput SampleCursorGroup() { return Words({0, 2, 1, 32, 64, 1, 1, 0x0134, 0, 8}); }
inline FuzzInput SampleToolbar() { return Words({1, 16, 15, 3, 33102, 0, 57632}); }
inline FuzzInput SampleDialogInit() { return Words({1027, 0x0403, 5, 0, 0x2034, 0x4247, 0, 0}); }

// An extended dialog "Go" in 8-point "MS Shell Dlg" with a button and an edit control.
inline FuzzInput SampleDialog()
{
    FuzzInput out = Words({1, 0xFFFF, 0, 0, 0, 0, 0x0040 | 0x0080, 0x80C8, 2, 0, 0, 0, 200, 100, 0, 0, u'G', u'o', 0,
                           8, 400, 0x0100, u'M', u'S', u' ', u'S', u'h', u'e', u'l', u'l', u' ', u'D', u'l', u'g', 0});
    auto item = [&out](uint16_t classOrdinal, uint16_t id, std::u16string_view title) {
        while (out.size() % 4 != 0)
            out.push_back(0);
        const FuzzInput fixed = Words({0, 0, 0, 0, 0x0001, 0x5001, 10, 10, 50, 14, id, 0, 0xFFFF, classOrdinal});
        out.insert(out.end(), fixed.begin(), fixed.end());
        const FuzzInput text = Utf16Bytes(title);
        out.insert(out.end(), text.begin(), text.end());
        const FuzzInput tail = Words({0, 0});
        out.insert(out.end(), tail.begin(), tail.end());
    };
    item(0x0080, 1, u"OK");
    item(0x0081, 1001, u"");
    return out;
}

// A bitmap of 2 x 2 pixels at 24 bits.
inline FuzzInput SampleBitmap()
{
    FuzzInput out = Words({40, 0, 2, 0, 2, 0, 1, 24, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < 16; ++i)
        out.push_back(static_cast<uint8_t>(i * 17));
    return out;
}

// An icon image of 2 x 2 pixels at 32 bits with its AND mask.
inline FuzzInput SampleIconImage()
{
    FuzzInput out = Words({40, 0, 2, 0, 4, 0, 1, 32, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < 16; ++i)
        out.push_back(static_cast<uint8_t>(0x40 + i));
    out.insert(out.end(), 8, 0);
    return out;
}

inline FuzzInput SampleRibbon()
{
    return Utf8Bytes(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><AFX_RIBBON><HEADER><VERSION>1</VERSION></HEADER><RIBBON_BAR>"
        "<BUTTON_MAIN><ELEMENT_NAME>Button_Main</ELEMENT_NAME><KEYS>F</KEYS><IMAGE><NAME>IDB_MAIN</NAME>"
        "<VALUE>571</VALUE></IMAGE></BUTTON_MAIN><CATEGORIES><CATEGORY><ELEMENT_NAME>Category</ELEMENT_NAME>"
        "<NAME>Home</NAME><KEYS>H</KEYS><PANELS><PANEL><ELEMENT_NAME>Panel</ELEMENT_NAME><NAME>Clipboard</NAME>"
        "<ELEMENTS><ELEMENT><ELEMENT_NAME>Button</ELEMENT_NAME><ID><NAME>ID_EDIT_PASTE</NAME><VALUE>57637</VALUE>"
        "</ID><TEXT>&amp;Paste</TEXT><INDEX_SMALL>0</INDEX_SMALL><INDEX_LARGE>1</INDEX_LARGE></ELEMENT></ELEMENTS>"
        "</PANEL></PANELS></CATEGORY></CATEGORIES></RIBBON_BAR></AFX_RIBBON>");
}

// Libraries small enough to be fuzzed whole; larger ones only give their resources.
inline constexpr size_t kMaxSeedSize = 64 * 1024;

inline std::vector<FuzzInput> ResourceSeeds(const std::vector<FuzzInput>& libraries, uint16_t type,
                                            std::vector<FuzzInput> seeds)
{
    constexpr size_t kPerLibrary = 40;
    for (const FuzzInput& library : libraries) {
        CPeResourceReader reader;
        if (!reader.OpenBytes(library))
            continue;
        size_t taken = 0;
        for (const PeResourceEntry& entry : reader.Entries()) {
            if (entry.type.IsNamed() || entry.type.number != type || entry.size > kMaxSeedSize)
                continue;
            const auto bytes = reader.Data(entry);
            seeds.emplace_back(bytes.begin(), bytes.end());
            if (++taken == kPerLibrary)
                break;
        }
    }
    return seeds;
}

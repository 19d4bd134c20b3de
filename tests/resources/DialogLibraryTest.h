// What the dialog and ribbon tests share: the two built language libraries and a small, bounded reader of
// extended dialog templates, kept apart from the program's own so that each checks the other.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/PeResourceReader.h"
#include "tests/resources/LanguageLibraries.h"

namespace dlgtest {

// The code selects the library in OpenLibrary and the language selects the resource inside it, so
// the two have to belong together.
struct Library {
    const char* code;      // "ENU", "DEU"
    uint16_t language;     // 1033, 1031
};
// The order matters: tests take index 0 as English and 1 as German, and the parameterised suites
// pass these indexes.
inline const Library kLibraries[] = {{"ENU", 1033}, {"DEU", 1031}};

// Any code other than "ENU" opens the German library, so a third entry in kLibraries needs a
// branch here.
inline const CPeResourceReader& OpenLibrary(const Library& library)
{
    return std::string(library.code) == "ENU" ? EnglishLibrary() : GermanLibrary();
}

inline std::string Utf8(const std::u16string& text) { return ResourceTextToUtf8(text); }

struct Control {
    uint32_t style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    // Signed so that a stored 0xFFFFFFFF reads as -1, the id the expected tables use.
    int32_t id = 0;
    uint16_t classOrdinal = 0;  // 0 when the class is named
    std::string className;      // as stored
    uint16_t titleOrdinal = 0;
    std::string title;          // UTF-8
};

struct Dialog {
    uint32_t style = 0;
    int cx = 0, cy = 0;
    std::string caption;
    // Point size and typeface keep these defaults when the style has no font bit.
    uint16_t pointSize = 0;
    std::string typeface;
    std::vector<Control> controls;
};

// Walks the template with every read checked; nullopt for anything damaged or not in the extended form.
class TemplateWalker {
public:
    // Only the view is kept, so the bytes must outlive the walker.
    explicit TemplateWalker(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    // Reads strictly in stored order and never rewinds, so a walker serves for one call. Fields
    // that are not needed are still read, to keep the position right.
    std::optional<Dialog> Read()
    {
        Dialog dialog;
        uint16_t version = 0, signature = 0, count = 0;
        uint32_t skip = 0;
        int16_t x = 0, y = 0, cx = 0, cy = 0;
        if (!Word(version) || !Word(signature) || version != 1 || signature != 0xFFFF) return std::nullopt;
        if (!Dword(skip) || !Dword(skip) || !Dword(dialog.style) || !Word(count)) return std::nullopt;
        if (!Short(x) || !Short(y) || !Short(cx) || !Short(cy)) return std::nullopt;
        dialog.cx = cx;
        dialog.cy = cy;
        uint16_t ordinal = 0;
        std::string text;
        if (!NameOrOrdinal(ordinal, text) || !NameOrOrdinal(ordinal, text)) return std::nullopt;  // menu, class
        if (!String(dialog.caption)) return std::nullopt;
        // The font block exists only with this style bit; reading it without the bit would consume
        // the first control's bytes.
        if (dialog.style & 0x40) {
            uint16_t weight = 0;
            uint8_t italic = 0, charset = 0;
            if (!Word(dialog.pointSize) || !Word(weight) || !Byte(italic) || !Byte(charset) ||
                !String(dialog.typeface))
                return std::nullopt;
        }
        for (uint16_t i = 0; i < count; ++i) {
            Control control;
            uint16_t extra = 0;
            // Each control starts on a multiple of four from the start of the template: 29 becomes
            // 32, and 32 stays. The result may lie past the end, where the next read fails.
            m_at = (m_at + 3) & ~size_t(3);
            if (!Dword(skip) || !Dword(skip) || !Dword(control.style)) return std::nullopt;
            if (!Short(x) || !Short(y) || !Short(cx) || !Short(cy)) return std::nullopt;
            control.x = x, control.y = y, control.cx = cx, control.cy = cy;
            uint32_t id = 0;
            if (!Dword(id)) return std::nullopt;
            control.id = static_cast<int32_t>(id);
            if (!NameOrOrdinal(control.classOrdinal, control.className)) return std::nullopt;
            if (!NameOrOrdinal(control.titleOrdinal, control.title)) return std::nullopt;
            // The control's extra data is skipped, not kept. Its length is tested against the
            // bytes left, so a false length cannot carry the position out of range.
            if (!Word(extra) || extra > m_bytes.size() - std::min(m_at, m_bytes.size())) return std::nullopt;
            m_at += extra;
            dialog.controls.push_back(control);
        }
        return dialog;
    }

private:
    // The other readers fetch their bytes through this one, so its bounds check covers them too.
    bool Byte(uint8_t& value)
    {
        if (m_at >= m_bytes.size()) return false;
        value = m_bytes[m_at++];
        return true;
    }
    bool Word(uint16_t& value)
    {
        uint8_t lo = 0, hi = 0;
        if (!Byte(lo) || !Byte(hi)) return false;
        value = static_cast<uint16_t>(lo | hi << 8);
        return true;
    }
    bool Short(int16_t& value)
    {
        uint16_t word = 0;
        if (!Word(word)) return false;
        value = static_cast<int16_t>(word);
        return true;
    }
    bool Dword(uint32_t& value)
    {
        uint16_t lo = 0, hi = 0;
        if (!Word(lo) || !Word(hi)) return false;
        value = lo | static_cast<uint32_t>(hi) << 16;
        return true;
    }
    // Text without a closing zero runs into the end of the data and fails, leaving the output
    // untouched.
    bool String(std::string& out)
    {
        std::u16string text;
        for (uint16_t unit = 0;;) {
            if (!Word(unit)) return false;
            if (unit == 0) break;
            text.push_back(static_cast<char16_t>(unit));
        }
        out = Utf8(text);
        return true;
    }
    // Peeks for the 0xFFFF marker before consuming anything, because without it those bytes
    // already belong to the string. A lone zero word gives ordinal 0 and empty text.
    bool NameOrOrdinal(uint16_t& ordinal, std::string& text)
    {
        ordinal = 0;
        text.clear();
        if (m_at + 2 <= m_bytes.size() && m_bytes[m_at] == 0xFF && m_bytes[m_at + 1] == 0xFF) {
            m_at += 2;
            return Word(ordinal);
        }
        return String(text);
    }

    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
};

// A missing template and a damaged one both give nullopt, so callers cannot tell them apart.
inline std::optional<Dialog> LoadDialog(const CPeResourceReader& reader, uint16_t id, uint16_t language)
{
    const auto bytes = reader.Bytes(kResourceDialog, id, language);
    if (bytes.empty()) return std::nullopt;
    return TemplateWalker(bytes).Read();
}

}  // namespace dlgtest

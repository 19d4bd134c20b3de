// The one formatter for message strings: "%1".."%9" insert texts, "%1!d!", "%2!u!", "%3!s!" (also i, x,
// X) insert typed values, "%%" is one "%". Everything is substituted in a single pass, so an insert that
// itself holds "%2" stays literal.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class MessageArg {
public:
    enum class Kind { Text, Signed, Unsigned };

    MessageArg(std::u16string text) : m_kind(Kind::Text), m_text(std::move(text)) {}
    MessageArg(const char16_t* text) : m_kind(Kind::Text), m_text(text ? text : u"") {}
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                                      !std::is_same_v<T, char16_t>>>
    MessageArg(T value)
        : m_kind(std::is_signed_v<T> ? Kind::Signed : Kind::Unsigned),
          m_signed(int64_t(value)), m_unsigned(uint64_t(value))
    {
    }

    Kind GetKind() const { return m_kind; }
    const std::u16string& Text() const { return m_text; }
    int64_t Signed() const { return m_signed; }
    uint64_t Unsigned() const { return m_unsigned; }

private:
    Kind m_kind;
    std::u16string m_text;
    int64_t m_signed = 0;
    uint64_t m_unsigned = 0;
};

// `allInsertsMatched` (when given) turns false when an insert has no argument, or its type does not fit
// its argument (a number for a text insert, a text for a number, a negative value for "u"); such an
// insert renders empty.
std::u16string FormatMessageText(const std::u16string& pattern, const std::vector<MessageArg>& args,
                                 bool* allInsertsMatched = nullptr);

// A bounded little-endian reader over bytes that came from outside: every read checks the remaining length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Failure is sticky: after one failed read all later ones fail too, so callers can chain reads and
// test once at the end. The position never passes the end of the data, which keeps Remaining from
// wrapping below zero; a start position beyond the end is clamped and counts as a failure. The
// cursor only views the bytes, so their owner must outlive it.
class CByteCursor {
public:
    explicit CByteCursor(std::span<const uint8_t> data, size_t position = 0)
        : m_data(data), m_position(position <= data.size() ? position : data.size()), m_ok(position <= data.size()) {}

    bool Ok() const { return m_ok; }
    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_data.size() - m_position; }
    bool AtEnd() const { return m_position == m_data.size(); }

    bool Skip(size_t count) {
        if (!m_ok || count > Remaining()) return Fail();
        m_position += count;
        return true;
    }
    bool AlignTo(size_t alignment) {
        // Alignment counts from the start of the data and must not be zero. With 4, position 6
        // gives a pad of 2, and position 8 gives 4 % 4 = 0.
        size_t pad = (alignment - m_position % alignment) % alignment;
        return Skip(pad);
    }
    bool U8(uint8_t& value) {
        if (!m_ok || Remaining() < 1) return Fail();
        value = m_data[m_position++];
        return true;
    }
    bool U16(uint16_t& value) {
        if (!m_ok || Remaining() < 2) return Fail();
        value = static_cast<uint16_t>(m_data[m_position] | (m_data[m_position + 1] << 8));
        m_position += 2;
        return true;
    }
    bool U32(uint32_t& value) {
        uint16_t low = 0, high = 0;
        // The value is written only when both halves were read.
        if (!U16(low) || !U16(high)) return false;
        value = low | (static_cast<uint32_t>(high) << 16);
        return true;
    }
    // A zero-terminated UTF-16 text; the terminator must lie inside the data.
    bool ZeroTerminated(std::u16string& text) {
        text.clear();
        for (;;) {
            uint16_t unit = 0;
            if (!U16(unit)) return false;
            if (unit == 0) return true;
            text.push_back(static_cast<char16_t>(unit));
        }
    }
    bool Units(size_t count, std::u16string& text) {
        // Dividing the remainder, rather than doubling the count, cannot overflow. It also bounds
        // the resize and guarantees that the U16 calls below succeed.
        if (!m_ok || count > Remaining() / 2) return Fail();
        text.resize(count);
        for (size_t i = 0; i < count; ++i) {
            uint16_t unit = 0;
            U16(unit);
            text[i] = static_cast<char16_t>(unit);
        }
        return true;
    }
    bool Bytes(size_t count, std::span<const uint8_t>& bytes) {
        if (!m_ok || count > Remaining()) return Fail();
        // A view into the cursor's data, not a copy.
        bytes = m_data.subspan(m_position, count);
        m_position += count;
        return true;
    }

private:
    bool Fail() {
        m_ok = false;
        return false;
    }

    std::span<const uint8_t> m_data;
    size_t m_position;
    bool m_ok;
};

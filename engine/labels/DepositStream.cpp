/*
 * Turns integers and strings into deposit bytes and back. Strings are built on the 64-bit integer
 * calls, so both sides must keep the same byte order, and fields must be read in the order they
 * were written.
 */
#include "engine/labels/DepositStream.h"

#include <new>

void DepositWriter::PutU64(uint64_t value) {
  for (int i = 0; i < 8; ++i) m_bytes.push_back(uint8_t(value >> (8 * i)));
}

// u"A" becomes ten bytes: 1 and seven zeros for the length, then 0x41 and 0x00.
void DepositWriter::PutString(std::u16string_view text) {
  PutU64(text.size());
  for (char16_t unit : text) {
    m_bytes.push_back(uint8_t(unit));
    m_bytes.push_back(uint8_t(unit >> 8));
  }
}

bool DepositReader::GetByte(uint8_t& value) {
  if (Remaining() < 1) return false;
  value = m_data[m_position++];
  return true;
}

bool DepositReader::GetU64(uint64_t& value) {
  // Checked before anything is touched, so a failure leaves both `value` and the position
  // unchanged.
  if (Remaining() < 8) return false;
  value = 0;
  for (int i = 0; i < 8; ++i) value |= uint64_t(m_data[m_position + i]) << (8 * i);
  m_position += 8;
  return true;
}

bool DepositReader::GetString(std::u16string& text) {
  uint64_t length = 0;
  if (!GetU64(length)) return false;
  if (length > Remaining() / 2) return false;  // divided, so a huge length cannot overflow the check
  text.resize(size_t(length));
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = char16_t(m_data[m_position + 2 * i] | (m_data[m_position + 2 * i + 1] << 8));
  m_position += size_t(length) * 2;
  return true;
}

void RefuseOversizedDeposit(size_t size) {
  if (size >= (size_t(1) << 31)) throw std::bad_alloc();
}

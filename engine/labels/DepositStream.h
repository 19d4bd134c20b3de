#pragma once
// The byte form shared by the tag and category deposits: unsigned 64-bit little-endian integers and strings
// stored as their length in UTF-16 units (u64) followed by the units, little-endian, without terminator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class DepositWriter {
 public:
  void PutByte(uint8_t value) { m_bytes.push_back(value); }
  void PutU64(uint64_t value);
  void PutString(std::u16string_view text);
  std::vector<uint8_t> Take() { return std::move(m_bytes); }

 private:
  std::vector<uint8_t> m_bytes;
};

// Reads from outside input: every read checks the bytes left first and fails instead of reading past the end;
// nothing is allocated for a length the buffer cannot hold.
class DepositReader {
 public:
  DepositReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool GetByte(uint8_t& value);
  bool GetU64(uint64_t& value);
  bool GetString(std::u16string& text);
  size_t Remaining() const { return m_size - m_position; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_position = 0;
};

// The reading of both deposits refuses buffers of 2^31 bytes or more by this exception, as it always has.
void RefuseOversizedDeposit(size_t size);

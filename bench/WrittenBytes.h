#pragma once
// Bytes this process has handed to write calls so far (Linux): what a step wrote is the difference around it.
#include <cstdint>
#include <fstream>
#include <string>

namespace bench {

inline uint64_t WrittenBytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return 0;
}

}  // namespace bench

#pragma once
// What the tab builders share: library texts, printf into row values, and the rows of one group.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "engine/WideString.h"
#include "pictures/properties/PropertyRows.h"
#include "platform/LanguageLibrary.h"

namespace rows {
inline std::u16string T(uint32_t id) { return LoadResourceText(id); }
inline std::u16string U(std::string_view utf8) { return Utf8ToUtf16(utf8); }

// A text that does not fit the row's buffer gives an empty value.
template <typename... Values>
std::u16string Printf(const char* format, Values... values) {
  char buf[128];
  const int n = std::snprintf(buf, sizeof buf, format, values...);
  return n < 0 || static_cast<size_t>(n) >= sizeof buf ? u"" : U(buf);
}

// Rows of one group; a row's description is its label unless given.
class Group {
 public:
  Group(PropertyRows& rows, PropertyTab tab, std::u16string caption)
      : rows_(rows), tab_(tab), caption_(std::move(caption)) {}
  PropertyRow& Row(std::u16string label, std::u16string value, std::u16string description = {}) {
    PropertyRow row;
    row.tab = tab_;
    row.group = caption_;
    row.description = description.empty() ? label : std::move(description);
    row.label = std::move(label);
    row.value = std::move(value);
    rows_.push_back(std::move(row));
    return rows_.back();
  }

 private:
  PropertyRows& rows_;
  PropertyTab tab_;
  std::u16string caption_;
};
}  // namespace rows

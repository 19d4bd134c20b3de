#pragma once
// What the tab builders share: library texts, printf into row values, and the rows of one group.
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <memory>
#include <utility>

#include "engine/base/WideString.h"
#include "pictures/properties/PropertyRows.h"
#include "platform/LanguageLibrary.h"
#include "platform/PeResourceReader.h"

namespace rows {
// Every click builds its rows' labels anew, and the library finds a text by a linear search: keep what the
// loaded library gave (another library, another language, starts afresh).
inline std::u16string T(uint32_t id) {
  thread_local std::weak_ptr<const CPeResourceReader> cachedLibrary;
  thread_local std::unordered_map<uint32_t, std::u16string> texts;
  const std::shared_ptr<const CPeResourceReader> library = GetResourceLibrary();
  if (!library) return {};
  if (cachedLibrary.lock() != library) {
    cachedLibrary = library;
    texts.clear();
  }
  auto [it, added] = texts.try_emplace(id);
  if (added) it->second = library->LoadString(id);
  return it->second;
}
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

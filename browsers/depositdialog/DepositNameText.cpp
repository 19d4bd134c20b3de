/*
 * Converts between the name box's text and a list of names, and completes a name with the default
 * extension. Quotes act purely as separators, so what JoinDepositNames writes, ParseDepositNames
 * splits again into the same names.
 */
#include "browsers/depositdialog/DepositNameText.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

std::vector<std::u16string> ParseDepositNames(std::u16string_view text) {
  std::vector<std::u16string> names;
  size_t start = 0;
  // Text without a quote is one part. The blank between two quoted names forms a part of its own,
  // which trimming empties and the size test drops.
  while (start <= text.size()) {
    size_t quote = text.find(u'"', start);
    if (quote == std::u16string_view::npos) quote = text.size();
    std::u16string_view part = text.substr(start, quote - start);
    while (!part.empty() && IsBlank(part.front())) part.remove_prefix(1);
    while (!part.empty() && IsBlank(part.back())) part.remove_suffix(1);
    if (!part.empty()) names.emplace_back(part);
    start = quote + 1;
  }
  return names;
}

std::u16string WithDefaultExtension(std::u16string_view name, std::u16string_view defaultExtension) {
  std::u16string result(name);
  if (defaultExtension.empty() || name.empty() || IsSeparator(name.back())) return result;
  size_t leaf = name.find_last_of(u"\\/");
  leaf = leaf == std::u16string_view::npos ? 0 : leaf + 1;
  // Searching from the last element keeps a folder's dot from counting: "\a.b\c" still gets the
  // extension.
  if (name.find(u'.', leaf) != std::u16string_view::npos) return result;
  result += u'.';
  result += defaultExtension.substr(0, 3);
  return result;
}

std::u16string JoinDepositNames(const std::vector<std::u16string>& names) {
  if (names.size() == 1) return names.front();
  std::u16string text;
  for (const std::u16string& name : names) {
    if (!text.empty()) text += u' ';
    text += u'"';
    text += name;
    text += u'"';
  }
  return text;
}

#include "app/worker/WorkerSelection.h"

namespace {

// Drops trailing units found in `set`; with `keepFirst` a text of such units only keeps its first unit.
std::vector<std::u16string> Trimmed(const std::vector<std::u16string>& texts, std::u16string_view set,
                                    bool keepFirst) {
  std::vector<std::u16string> out;
  out.reserve(texts.size());
  for (const std::u16string& text : texts) {
    size_t end = text.size();
    while (end > 0 && set.find(text[end - 1]) != std::u16string_view::npos) --end;
    if (end == 0 && keepFirst && !text.empty()) end = 1;
    out.push_back(text.substr(0, end));
  }
  return out;
}

}  // namespace

void WorkerSelection::SetSelectedDeposits(const std::vector<std::u16string>& paths) {
  deposits_ = Trimmed(paths, u"\\", true);
}

void WorkerSelection::SetSelectedTagItems(const std::vector<std::u16string>& items) {
  tagItems_ = Trimmed(items, u"\\", true);
}

void WorkerSelection::SetSelectedCategoryItems(const std::vector<std::u16string>& items) {
  categoryItems_ = Trimmed(items, u"\\/", false);
}

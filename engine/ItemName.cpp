/*
 * Checks single name components, and splits relative names at each backslash, keeping the
 * components only if all of them pass.
 */
#include "engine/ItemName.h"

#include "engine/CategoryTree.h"
#include "engine/DirectoryRecords.h"
#include "engine/FolderTree.h"
#include "engine/TagStore.h"
#include "engine/WideString.h"

namespace {

constexpr std::u16string_view kReservedNames[] = {kItemDetailDepositName, kTagDepositName, kCategoryDepositName};

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

bool ValidateItemName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u".." || name.size() >= kNameLimit) return false;
  for (char16_t c : name) {
    if (c == u'\\' || c == u'/' || IsControl(c)) return false;
  }
  for (std::u16string_view reserved : kReservedNames) {
    if (CompareNoCase(name, reserved) == 0) return false;
  }
  return true;
}

bool SplitRelativeName(std::u16string_view name, std::vector<std::u16string>& components) {
  components.clear();
  size_t start = 0;
  while (true) {
    // Without a further separator the part runs to the end of the name. "a\b" gives [0, 1) and [2,
    // 3), while "a\" ends in an empty part and "\a" starts with one, so both are refused.
    const size_t end = std::min(name.find(u'\\', start), name.size());
    std::u16string_view part = name.substr(start, end - start);
    if (!ValidateItemName(part)) {
      components.clear();
      return false;
    }
    components.emplace_back(part);
    if (end == name.size()) return true;
    start = end + 1;
  }
}

/*
 * Decides which names may become a path component and turns stored bytes into printable text.
 * ItemNameProblem holds the tests, and ValidateItemName, IsListedNameSound and SplitRelativeName
 * all rest on it, so a change there reaches each of them. PrintableName works separately, judging
 * one UTF-8 sequence at a time with IsUtf8Text.
 */
#include "engine/fs/ItemName.h"

#include "engine/base/WideString.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "engine/tree/DirectoryRecords.h"
#include "engine/tree/FolderTree.h"

namespace {

constexpr std::u16string_view kReservedNames[] = {kItemDetailDepositName, kTagDepositName, kCategoryDepositName};

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

bool ValidateItemName(std::u16string_view name) { return ItemNameProblem(name) == nullptr; }

const char* ItemNameProblem(std::u16string_view name) {
  if (name.empty()) return "the name is empty";
  if (name == u"." || name == u"..") return "the name is \".\" or \"..\"";
  // The size counts UTF-16 units, so a character outside the basic plane counts twice. A name of
  // exactly kNameLimit units is already refused.
  if (name.size() >= kNameLimit) return "the name is too long";
  for (char16_t c : name) {
    if (c == u'\\' || c == u'/') return "the name holds \"\\\" or \"/\"";
    if (IsControl(c)) return "the name holds a control character";
  }
  if (IsReservedItemName(name)) return "the name is reserved for the archive's own deposits";
  return nullptr;
}

bool IsReservedItemName(std::u16string_view name) {
  for (std::u16string_view reserved : kReservedNames) {
    if (CompareNoCase(name, reserved) == 0) return true;
  }
  return false;
}

bool IsListedNameSound(std::u16string_view name) { return ValidateItemName(name) || IsReservedItemName(name); }

bool SplitRelativeName(std::u16string_view name, std::vector<std::u16string>& components) {
  components.clear();
  size_t start = 0;
  while (true) {
    // Without a further "\" the part runs to the end. "a\" gives "a" and then an empty part, which
    // refuses the whole name.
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

bool IsUtf8Text(const std::string& text) { return Utf16ToUtf8(Utf8ToUtf16(text)) == text; }

std::string PrintableName(const std::string& text) {
  std::string out;
  auto escape = [&](unsigned char c) {
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: 0xC3 gives 2, while a continuation byte such as
    // 0x85 gives 0 and is escaped.
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    const std::string piece = len && i + len <= text.size() ? text.substr(i, len) : std::string();
    const std::u16string unit = Utf8ToUtf16(piece);
    const bool control = !unit.empty() && (unit[0] < 0x20 || (unit[0] >= 0x7F && unit[0] <= 0x9F));
    if (piece.empty() || control || !IsUtf8Text(piece)) {
      escape(c);
      // Only one byte is consumed, so the next is judged afresh: 0xC3 followed by "A" prints as
      // \xC3A.
      ++i;
      continue;
    }
    out += piece;
    i += len;
  }
  return out;
}

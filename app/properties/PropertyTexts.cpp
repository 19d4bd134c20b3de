/*
 * Folds the entries of a selection into one set of texts for the property page. BuildPropertyTexts
 * works out the texts of each entry, merges them field by field with MergePropertyValue and adds
 * up counts and sizes. After the loop it sets the title, name and icon, which depend on the number
 * of entries and on the first one. DepositPropertyEntry prepares an entry from a detail record,
 * and its raw times are formatted only during the merge.
 */
#include "app/properties/PropertyTexts.h"

#include <ctime>

#include "app/properties/AttributeTexts.h"
#include "engine/base/WideString.h"
#include "platform/LanguageLibrary.h"
#include "platform/MessageFormat.h"
#include "resources/resource.h"

namespace {

constexpr uint32_t kIconFolder = 0x10, kIconDeposit = 0x20, kIconSubcategory = 0x1000000;

// Widens each char by itself, which is right only for ASCII such as the digits of a formatted
// time.
std::u16string Ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

std::u16string CountText(uint32_t stringId, int64_t deposits, int64_t others) {
  return FormatMessageText(LoadResourceText(stringId), {MessageArg(deposits), MessageArg(others)});
}

}  // namespace

// The variety word doubles as a marker that sticks: types A, B, A leave the field at A, then
// variety, then variety again, although the last equals the first.
void MergePropertyValue(std::u16string& field, std::u16string_view text) {
  const std::u16string variety = LoadResourceText(IDS_VARIETY);
  if (field == variety) return;
  if (!field.empty() && field != text)
    field = variety;
  else
    field = text;
}

// `kind` stays kDeposit and `folders` stays 0, so the entry adds one deposit and its size to the
// sums.
PropertyEntry DepositPropertyEntry(std::u16string_view path, const ItemDetailRecord& record) {
  PropertyEntry entry;
  entry.path = path;
  entry.name = FileNamePart(StripTrailingSeparators(path));
  entry.typeName = record.TypeName();
  entry.attributes = record.Attributes();
  entry.created = record.CreationTime();
  entry.modified = record.LastWriteTime();
  entry.accessed = record.LastAccessTime();
  entry.deposits = 1;
  entry.size = record.Size();
  return entry;
}

std::u16string FormatPropertyTime(uint64_t secondsSince1970) {
  // Larger values would turn negative in the cast to a signed time.
  if (secondsSince1970 > uint64_t(INT64_MAX)) return {};
  const time_t t = static_cast<time_t>(secondsSince1970);
  struct tm local {};
  if (!localtime_r(&t, &local)) return {};
  char buffer[128];
  const size_t length = strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  // strftime returns 0 when the text does not fit and leaves the buffer unspecified; ending it at
  // `length` then gives "".
  buffer[length] = 0;
  return Ascii(buffer);
}

bool BuildPropertyTexts(PropertySelection selection, std::span<const PropertyEntry> entries,
                        std::u16string_view location, PropertyTexts& out) {
  // Cleared before the empty check, so a false return leaves no texts of an earlier selection
  // behind.
  out = PropertyTexts{};
  if (entries.empty()) return false;
  out.location = selection == PropertySelection::kDeposits ? StripTrailingSeparators(location)
                                                           : WithTrailingSeparator(location);
  int64_t deposits = 0, folders = 0;
  uint64_t size = 0;
  bool lastWasFolder = false;
  for (const PropertyEntry& entry : entries) {
    std::u16string type, created, modified, accessed, attributes;
    switch (entry.kind) {
      case PropertyEntry::kSubcategory:
        created = modified = accessed = u"N/A";
        type = LoadResourceText(IDS_CATEGORY);
        break;
      case PropertyEntry::kRoot:
        type = LoadResourceText(IDS_CONTEXT_MENU_FOLDER);
        if (type.empty()) type = u"folder";
        // 0x11 gives the letters "RF", and of these only R has a word, so the root reads as
        // read-only.
        attributes = FormatAttributeNames(FormatAttributeLetters(0x11));
        break;
      default:
        type = entry.typeName;
        attributes = FormatAttributeNames(FormatAttributeLetters(entry.attributes));
        break;
    }
    // Keeps the "N/A" texts of a sub-category from being replaced by formatted times.
    if (entry.kind != PropertyEntry::kSubcategory) {
      created = FormatPropertyTime(entry.created);
      modified = FormatPropertyTime(entry.modified);
      accessed = FormatPropertyTime(entry.accessed);
    }
    MergePropertyValue(out.type, type);
    MergePropertyValue(out.created, created);
    MergePropertyValue(out.modified, modified);
    MergePropertyValue(out.accessed, accessed);
    MergePropertyValue(out.attributes, attributes);
    deposits += entry.deposits;
    folders += entry.folders;
    size += entry.size;
    lastWasFolder = entry.kind == PropertyEntry::kFolder || entry.kind == PropertyEntry::kRoot;
  }
  out.size = FormatByteSize(size, 1);
  out.title = LoadResourceText(IDS_PROPERTY);

  const PropertyEntry& first = entries.front();
  const bool single = entries.size() == 1;
  const uint32_t countId =
      selection == PropertySelection::kCategoryItems ? IDS_DEPOSITS_AND_CATEGORIES : IDS_DEPOSITS_AND_FOLDERS;
  if (single) {
    out.name = selection == PropertySelection::kDeposits ? FileNamePart(StripTrailingSeparators(first.path)) : first.name;
    // The title needs the item's own name, so it is built before the next line may replace that
    // name with counts.
    out.title = out.name + u" " + out.title;
    // A single folder, root or sub-category shows what it contains in place of its name, which
    // then appears only in the title.
    if (first.kind != PropertyEntry::kDeposit) out.name = CountText(countId, deposits, folders);
  } else {
    // Tag items always pass 0 as the second count, whatever the entries hold.
    out.name = CountText(countId, deposits, selection == PropertySelection::kTagItems ? 0 : folders);
  }

  // The merge leaves the variety word when types differ; in that case no single icon fits, and the
  // path and attributes stay empty.
  out.showIcon = out.type != LoadResourceText(IDS_VARIETY);
  if (out.showIcon) {
    out.iconPath = first.path;
    switch (selection) {
      case PropertySelection::kDeposits: out.iconAttributes = lastWasFolder ? kIconFolder : kIconDeposit; break;
      case PropertySelection::kTagItems: out.iconAttributes = kIconDeposit; break;
      case PropertySelection::kCategoryItems:
        out.iconAttributes = first.kind == PropertyEntry::kSubcategory ? kIconSubcategory : kIconDeposit;
        break;
    }
  }
  return true;
}

/*
 * Packs a folder's entries into compact rows and shows them through an index of display positions.
 * Fill and SetRows feed a Builder, which appends names to one buffer and keeps each folder and
 * type text once; Take then makes the collation keys, moves the buffers into the model, resets the
 * order and sorts. Sorting permutes m_order alone, so a lookup goes from display position through
 * m_order to a stored row, and from there by offset into the shared buffers. Rows and buffers must
 * therefore be replaced together.
 */
#include "browsers/models/DepositListModel.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <optional>
#include <unordered_map>

#include "app/properties/AttributeTexts.h"
#include "browsers/models/AsciiCollation.h"
#include "browsers/models/DepositStepping.h"
#include "browsers/models/NameCollation.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"

namespace {

// Names of a few dozen units: the buffer mostly grows at most once.
constexpr size_t kNameUnitsPerRow = 24;

std::u16string Widen(const char* text) {
  std::u16string out;
  // The step through unsigned char keeps a byte of 0x80 or more from being sign-extended where
  // char is signed: 0xE9 becomes unit 0x00E9, not 0xFFE9.
  for (; *text; ++text) out.push_back(char16_t(static_cast<unsigned char>(*text)));
  return out;
}

}  // namespace

std::u16string ListSizeText(uint64_t size) { return Widen(std::to_string(size).c_str()); }

std::u16string ListTimeText(uint64_t secondsSince1970) {
  const std::time_t when = std::time_t(secondsSince1970);
  std::tm local{};
  // A count above INT64_MAX does not fit a signed 64-bit time, so it gives an empty text, as does
  // a time localtime_r cannot break down. The text is in local time; in UTC, 0 reads 1970-01-01
  // 00:00:00.
  if (secondsSince1970 > uint64_t(INT64_MAX) || !localtime_r(&when, &local)) return {};
  char buffer[128];
  if (std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local) == 0) return {};
  return Widen(buffer);
}

// Rows packed as they are added: each folder path and type name is kept once, the names and their collation
// keys go into one buffer each.
class DepositListModel::Builder {
 public:
  Builder(size_t rows, size_t nameUnits) {
    m_rows.reserve(rows);
    m_names.reserve(nameUnits);
  }

  void Add(std::u16string_view folder, std::u16string_view name, std::u16string_view typeName, uint64_t size,
           uint64_t created, uint64_t modified, uint64_t accessed, uint8_t attributes, uint32_t thumbnailLength,
           uint32_t iconLength) {
    StoredRow& row = m_rows.emplace_back();
    row.size = size;
    row.created = created;
    row.modified = modified;
    row.accessed = accessed;
    row.attributes = attributes;
    row.thumbnailLength = thumbnailLength;
    row.iconLength = iconLength;
    row.folder = m_folders.Index(folder);
    row.typeName = m_typeNames.Index(typeName);
    // Taken before the append, so it marks where this name starts: after "ab" and "cde" the next
    // name has nameAt 5. No separator stands between names, so nameLength is what ends one.
    row.nameAt = uint32_t(m_names.size());
    row.nameLength = uint32_t(name.size());
    m_names.append(name);
    m_plainAscii = m_plainAscii && IsPlainAscii(name);
  }
  void Add(const DepositRow& row) {
    Add(row.folder, row.name, row.typeName, row.size, row.created, row.modified, row.accessed, row.attributes,
        row.thumbnailLength, row.iconLength);
  }

  // The collation keys, once every name is known: a batch of plain ASCII names takes the short keys.
  void MakeKeys() {
    // The choice holds for the whole batch, since short keys compare only with each other: one
    // name outside ASCII sends every row to AppendCollationKey, as does a null from
    // AsciiCollationKeys.
    const AsciiCollation* ascii = m_plainAscii ? AsciiCollationKeys() : nullptr;
    if (ascii) m_keys.reserve(ascii->KeyRoom(m_names.size(), m_rows.size()));
    for (StoredRow& row : m_rows) {
      const std::u16string_view name(m_names.data() + row.nameAt, row.nameLength);
      row.keyAt = uint32_t(m_keys.size());
      if (ascii)
        ascii->AppendKey(name, m_keys);
      else
        AppendCollationKey(name, m_keys);
      row.keyLength = uint32_t(m_keys.size() - row.keyAt);
    }
  }

 private:
  friend class DepositListModel;

  // Texts by index, each once.
  class Texts {
   public:
    // A text equal to the last one answered costs one comparison; others go through the map, and a
    // new one gets the next index. "A", "A", "B", "A" give 0, 0, 1, 0. The size test covers the
    // first call, when m_last is 0 but no text is stored.
    uint32_t Index(std::u16string_view text) {
      // Rows next to each other mostly share their folder and type.
      if (m_last < m_texts.size() && m_texts[m_last] == text) return m_last;
      auto found = m_index.find(text);
      if (found == m_index.end()) {
        m_texts.emplace_back(text);
        found = m_index.emplace(m_texts.back(), uint32_t(m_texts.size() - 1)).first;
      }
      return m_last = found->second;
    }
    // Moves the texts out from under the views in m_index, so Index must not be called afterwards.
    std::vector<std::u16string> Take() { return {std::make_move_iterator(m_texts.begin()), std::make_move_iterator(m_texts.end())}; }

   private:
    std::deque<std::u16string> m_texts;  // stable while the index views them
    std::unordered_map<std::u16string_view, uint32_t> m_index;
    uint32_t m_last = 0;
  };

  std::vector<StoredRow> m_rows;
  std::u16string m_names;
  std::string m_keys;
  Texts m_folders, m_typeNames;
  bool m_plainAscii = true;
};

bool DepositListModel::Fill(ArchiveFileSystem& fs, std::u16string_view folder, const ShowKinds& show) {
  return Fill(fs, folder, show, nullptr);
}

bool DepositListModel::Fill(ArchiveFileSystem& fs, std::u16string_view folder, const ShowKinds& show,
                            const RowFilter& keep) {
  const std::u16string base = WithTrailingSeparator(folder);
  // Rows are packed straight from the engine's views: a large folder costs no string per row on the way.
  std::optional<Builder> built;
  // Must run before the first add, which writes through built; if built is still empty after the
  // visit, Fill fails. For 1000 rows it reserves 24000 name units.
  auto expect = [&built](size_t rows) { built.emplace(rows, rows * kNameUnitsPerRow); };
  std::u16string path;
  auto add = [&](const ItemDetailView& detail) {
    if (detail.attributes & 0x08) return;
    path.assign(base).append(detail.name);
    if (IsSpecialDeposit(path)) return;
    if (!(detail.attributes & kRowFolderAttribute) && !IsShownKind(detail.name, show)) return;
    if (keep) {
      // The filter takes a whole DepositRow, so this path builds the strings of each row it asks
      // about, even of one it refuses.
      const DepositRow row = RowFromView(base, detail);
      if (keep(row)) built->Add(row);
      return;
    }
    built->Add(base, detail.name, detail.typeName, detail.size, detail.creation, detail.lastWrite, detail.lastAccess,
               detail.attributes, detail.thumbnailLength, detail.iconLength);
  };
  if (!fs.VisitFolderSummaries(folder, expect, add) || !built) return false;
  Take(std::move(*built));
  // Set after Take, which clears m_folder because rows given through SetRows may come from several
  // folders.
  m_folder = base;
  return true;
}

DepositRow RowFromView(std::u16string folder, const ItemDetailView& detail) {
  DepositRow row;
  row.folder = std::move(folder);
  row.name = detail.name;
  row.typeName = detail.typeName;
  row.size = detail.size;
  row.created = detail.creation;
  row.modified = detail.lastWrite;
  row.accessed = detail.lastAccess;
  row.attributes = detail.attributes;
  row.thumbnailLength = detail.thumbnailLength;
  row.iconLength = detail.iconLength;
  return row;
}

DepositRow RowFromSummary(std::u16string folder, const ItemDetailSummary& detail) {
  return RowFromView(std::move(folder), detail.As<std::u16string_view>());
}

void DepositListModel::SetRows(std::vector<DepositRow> rows) {
  size_t nameUnits = 0;
  for (const DepositRow& row : rows) nameUnits += row.name.size();
  Builder built(rows.size(), nameUnits);
  for (const DepositRow& row : rows) built.Add(row);
  rows.clear();
  Take(std::move(built));
}

void DepositListModel::Take(Builder&& built) {
  // Keys are read from built.m_names, so they must be made before that buffer is moved away.
  built.MakeKeys();
  m_rows = std::move(built.m_rows);
  m_rows.shrink_to_fit();
  // The names' and keys' room past their end was never written, so the system has given it no memory; a copy to
  // fit would only touch every page of a large folder once more.
  m_names = std::move(built.m_names);
  m_keys = std::move(built.m_keys);
  m_folders = built.m_folders.Take();
  m_typeNames = built.m_typeNames.Take();
  m_folder.clear();
  m_order.resize(m_rows.size());
  m_order.shrink_to_fit();
  for (uint32_t i = 0; i < m_order.size(); ++i) m_order[i] = i;
  ++m_generation;
  // Comes last because its comparisons read the rows, names, keys and type names from the members
  // filled above.
  Sort();
}

void DepositListModel::Clear() {
  m_rows.clear();
  m_names.clear();
  m_keys.clear();
  m_folders.clear();
  m_typeNames.clear();
  m_order.clear();
  m_folder.clear();
  // m_sort and m_lastOpened are kept, so the next Fill sorts the same way and the opened deposit
  // can be found again.
  ++m_generation;
}

RowSortKeys DepositListModel::SortKeysOf(const StoredRow& row) const {
  RowSortKeys keys;
  keys.folder = (row.attributes & kRowFolderAttribute) != 0;
  keys.size = row.size;
  keys.modified = row.modified;
  keys.created = row.created;
  keys.attributes = row.attributes;
  keys.typeName = m_typeNames[row.typeName];
  keys.collationKey = std::string_view(m_keys.data() + row.keyAt, row.keyLength);
  keys.name = NameOf(row);
  return keys;
}

void DepositListModel::Sort() {
  // std::sort does not keep equal rows in place, and the folder path is not compared: the same
  // name from two folders, with equal values in the sorted column, may come in either order.
  std::sort(m_order.begin(), m_order.end(), [this](uint32_t a, uint32_t b) {
    return CompareDepositRows(SortKeysOf(m_rows[a]), SortKeysOf(m_rows[b]), m_sort) < 0;
  });
}

void DepositListModel::ClickColumn(ListColumn column) {
  m_sort.ClickColumn(column);
  Sort();
}

void DepositListModel::SortBy(ListColumn column) {
  m_sort.SortBy(column);
  Sort();
}

DepositRow DepositListModel::At(size_t index) const {
  // m_order turns a display position into a storage position: with m_order {2, 0, 1}, At(0) reads
  // m_rows[2].
  const StoredRow& stored = m_rows[m_order[index]];
  DepositRow row;
  row.folder = m_folders[stored.folder];
  row.name = NameOf(stored);
  row.typeName = m_typeNames[stored.typeName];
  row.size = stored.size;
  row.created = stored.created;
  row.modified = stored.modified;
  row.accessed = stored.accessed;
  row.attributes = stored.attributes;
  row.thumbnailLength = stored.thumbnailLength;
  row.iconLength = stored.iconLength;
  return row;
}

std::u16string DepositListModel::Path(size_t index) const {
  const StoredRow& row = m_rows[m_order[index]];
  std::u16string path = m_folders[row.folder];
  path.append(NameOf(row));
  return path;
}

long DepositListModel::Find(std::u16string_view name) const {
  for (size_t i = 0; i < m_order.size(); ++i)
    if (NameOf(m_rows[m_order[i]]) == name) return long(i);
  return -1;
}

std::vector<size_t> DepositListModel::FindEach(const std::vector<std::u16string>& names) const {
  std::vector<size_t> found;
  if (names.empty()) return found;
  // The first row of each name, as Find gives it.
  std::unordered_map<std::u16string_view, size_t> rows;
  rows.reserve(m_order.size());
  // One pass serves all the names, where calling Find for each would scan the list again.
  // try_emplace leaves an existing entry alone, so the lowest position wins for a repeated row
  // name. With b at 4 and x not listed, asking for b, x, b gives 4, 4.
  for (size_t i = 0; i < m_order.size(); ++i) rows.try_emplace(Name(i), i);
  for (const std::u16string& name : names)
    if (auto row = rows.find(name); row != rows.end()) found.push_back(row->second);
  return found;
}

long DepositListModel::FindNear(size_t hint, std::u16string_view name) const {
  // The hint may be out of date after a refill or sort, so its range and its name are both checked
  // before the whole list is searched.
  return hint < m_order.size() && Name(hint) == name ? long(hint) : Find(name);
}

long DepositListModel::LastOpenedIndex() const {
  if (m_lastOpened.empty()) return -1;
  // Stored folder texts end in a separator, so the folder looked for needs one too. Below, the
  // name must match exactly, while the folder is compared without regard to case.
  const std::u16string folder = WithTrailingSeparator(DirectoryPart(m_lastOpened));
  const std::u16string name = FileNamePart(m_lastOpened);
  for (size_t i = 0; i < m_order.size(); ++i) {
    const StoredRow& row = m_rows[m_order[i]];
    if (NameOf(row) == name && CompareNoCase(m_folders[row.folder], folder) == 0) return long(i);
  }
  return -1;
}

long DepositListModel::SteppedIndex(bool next) const {
  auto isFolder = [this](size_t row) { return IsFolder(row); };
  const long last = LastOpenedIndex();
  const long row = next ? NextDepositIndex(last, Count(), isFolder) : PreviousDepositIndex(last, Count(), isFolder);
  // At an end the stepping stays on the deposit already open: there is nothing to step to.
  return row == last ? -1 : row;
}

std::u16string DepositListModel::CellText(size_t index, ListColumn column) const {
  const StoredRow& row = m_rows[m_order[index]];
  switch (column) {
    case ListColumn::kName: return std::u16string(NameOf(row));
    case ListColumn::kSize: return ListSizeText(row.size);
    case ListColumn::kType: return m_typeNames[row.typeName];
    case ListColumn::kModified: return ListTimeText(row.modified);
    case ListColumn::kCreated: return ListTimeText(row.created);
    case ListColumn::kAttributes: return FormatAttributeLetters(row.attributes);
  }
  return {};
}

#include "browsers/models/DepositListModel.h"

#include <algorithm>
#include <ctime>

#include "app/properties/AttributeTexts.h"
#include "browsers/models/NameCollation.h"
#include "engine/ArchiveFileSystem.h"
#include "engine/WideString.h"

namespace {

std::u16string Widen(const char* text) {
  std::u16string out;
  for (; *text; ++text) out.push_back(char16_t(static_cast<unsigned char>(*text)));
  return out;
}

}  // namespace

std::u16string ListSizeText(uint64_t size) { return Widen(std::to_string(size).c_str()); }

std::u16string ListTimeText(uint64_t secondsSince1970) {
  const std::time_t when = std::time_t(secondsSince1970);
  std::tm local{};
  if (secondsSince1970 > uint64_t(INT64_MAX) || !localtime_r(&when, &local)) return {};
  char buffer[128];
  if (std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local) == 0) return {};
  return Widen(buffer);
}

bool DepositListModel::Fill(ArchiveFileSystem& fs, std::u16string_view folder, const ShowKinds& show) {
  return Fill(fs, folder, show, nullptr);
}

bool DepositListModel::Fill(ArchiveFileSystem& fs, std::u16string_view folder, const ShowKinds& show,
                            const RowFilter& keep) {
  std::vector<ItemDetailSummary> details;
  if (!fs.GetFolderSummaries(folder, details)) return false;
  const std::u16string base = WithTrailingSeparator(folder);
  std::vector<DepositRow> rows;
  rows.reserve(details.size());
  for (ItemDetailSummary& detail : details) {
    if (detail.attributes & 0x08) continue;
    const std::u16string path = base + detail.name;
    if (IsSpecialDeposit(path)) continue;
    if (!(detail.attributes & kRowFolderAttribute) && !IsShownKind(detail.name, show)) continue;
    DepositRow row = RowFromSummary(base, std::move(detail));
    if (!keep || keep(row)) rows.push_back(std::move(row));
  }
  SetRows(std::move(rows));
  m_folder = base;
  return true;
}

DepositRow RowFromSummary(std::u16string folder, ItemDetailSummary&& detail) {
  DepositRow row;
  row.folder = std::move(folder);
  row.name = std::move(detail.name);
  row.typeName = std::move(detail.typeName);
  row.size = detail.size;
  row.created = detail.creation;
  row.modified = detail.lastWrite;
  row.accessed = detail.lastAccess;
  row.attributes = detail.attributes;
  row.thumbnailLength = detail.thumbnailLength;
  row.iconLength = detail.iconLength;
  row.collationKey = CollationKey(row.name);
  return row;
}

void DepositListModel::SetRows(std::vector<DepositRow> rows) {
  m_rows = std::move(rows);
  m_folder.clear();
  m_order.resize(m_rows.size());
  for (uint32_t i = 0; i < m_order.size(); ++i) m_order[i] = i;
  ++m_generation;
  Sort();
}

void DepositListModel::Clear() {
  m_rows.clear();
  m_order.clear();
  m_folder.clear();
  ++m_generation;
}

void DepositListModel::Sort() {
  std::sort(m_order.begin(), m_order.end(), [this](uint32_t a, uint32_t b) {
    return CompareDepositRows(m_rows[a], m_rows[b], m_sort) < 0;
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

long DepositListModel::Find(std::u16string_view name) const {
  for (size_t i = 0; i < m_order.size(); ++i)
    if (m_rows[m_order[i]].name == name) return long(i);
  return -1;
}

long DepositListModel::FindNear(size_t hint, std::u16string_view name) const {
  return hint < m_order.size() && At(hint).name == name ? long(hint) : Find(name);
}

long DepositListModel::LastOpenedIndex() const {
  if (m_lastOpened.empty()) return -1;
  const std::u16string folder = WithTrailingSeparator(DirectoryPart(m_lastOpened));
  const std::u16string name = FileNamePart(m_lastOpened);
  for (size_t i = 0; i < m_order.size(); ++i) {
    const DepositRow& row = m_rows[m_order[i]];
    if (row.name == name && CompareNoCase(row.folder, folder) == 0) return long(i);
  }
  return -1;
}

std::u16string DepositListModel::CellText(size_t index, ListColumn column) const {
  const DepositRow& row = At(index);
  switch (column) {
    case ListColumn::kName: return row.name;
    case ListColumn::kSize: return ListSizeText(row.size);
    case ListColumn::kType: return row.typeName;
    case ListColumn::kModified: return ListTimeText(row.modified);
    case ListColumn::kCreated: return ListTimeText(row.created);
    case ListColumn::kAttributes: return FormatAttributeLetters(row.attributes);
  }
  return {};
}

/*
 * Keeps a short list of paths in memory and copies it to and from numbered entries of one section.
 * Add and Load both refuse empty paths and ones CompareNoCase finds equal, so the position in the
 * list alone expresses recency.
 */
#include "app/settings/RecentDepositList.h"

#include <algorithm>
#include <string>

#include "app/settings/SettingsStore.h"
#include "engine/base/WideString.h"

namespace {

// Slots count from 0 but entry names from 1: slot 0 is "Deposit1".
std::u16string EntryName(size_t slot) {
  const std::string name = "Deposit" + std::to_string(slot + 1);
  return std::u16string(name.begin(), name.end());
}

}  // namespace

void CRecentDepositList::Add(std::u16string_view path) {
  if (path.empty()) return;
  // Dropping the equal entry first makes a repeated path move to the front in its new spelling
  // without costing another entry its place.
  std::erase_if(m_entries, [&](const std::u16string& entry) { return CompareNoCase(entry, path) == 0; });
  m_entries.insert(m_entries.begin(), std::u16string(path));
  if (m_entries.size() > kMaxEntries) m_entries.resize(kMaxEntries);
}

void CRecentDepositList::Remove(size_t index) {
  if (index < m_entries.size()) m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void CRecentDepositList::Load(const SettingsStore& store) {
  m_entries.clear();
  for (size_t slot = 0; slot < kMaxEntries; ++slot) {
    std::u16string path = store.GetString(m_section, EntryName(slot), u"");
    // For duplicates in the file the lower slot, the newer one, wins.
    if (!path.empty() && std::none_of(m_entries.begin(), m_entries.end(), [&](const std::u16string& entry) {
          return CompareNoCase(entry, path) == 0;
        }))
      m_entries.push_back(std::move(path));
  }
}

void CRecentDepositList::Save(SettingsStore& store) const {
  for (size_t slot = 0; slot < kMaxEntries; ++slot)
    store.WriteString(m_section, EntryName(slot), slot < m_entries.size() ? m_entries[slot] : u"");
}

std::u16string CRecentDepositList::ShownText(size_t index) const {
  if (index >= m_entries.size()) return {};
  const std::u16string& path = m_entries[index];
  if (path.size() <= kMaxShownUnits) return path;
  const std::u16string name = FileNamePart(path);
  // Searching from 1 passes over a leading backslash: "\Archive\2020\Letters\Box7\scan.dep" (35
  // units) becomes "\Archive\...\scan.dep" (21).
  const size_t firstEnd = path.find(u'\\', 1);
  if (firstEnd != std::u16string::npos) {
    std::u16string shortened = path.substr(0, firstEnd + 1) + u"...\\" + name;
    if (shortened.size() <= kMaxShownUnits) return shortened;
  }
  return name;
}

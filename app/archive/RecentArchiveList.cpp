/*
 * Holds the recent paths in a vector: Load replaces it from the settings, Add and Remove change
 * only the vector, and Save writes it back.
 */
#include "app/archive/RecentArchiveList.h"

#include <algorithm>

#include "app/settings/SettingsStore.h"

namespace {
constexpr std::u16string_view kSection = u"Recent File List";
std::u16string EntryName(size_t i) { return u"File" + std::u16string(1, char16_t(u'1' + i)); }
}  // namespace

void CRecentArchiveList::Load(const SettingsStore& store) {
  m_paths.clear();
  for (size_t i = 0; i < kSize; ++i) {
    std::u16string path = store.GetString(kSection, EntryName(i), u"");
    // Blank and repeated entries are skipped, so later paths move up.
    if (!path.empty() && std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end()) m_paths.push_back(path);
  }
}

bool CRecentArchiveList::Save(SettingsStore& store) const {
  bool ok = true;
  // The write stands left of `&& ok`, so one failure does not stop the others. Unused slots are
  // written empty, which clears paths left from a longer list.
  for (size_t i = 0; i < kSize; ++i) ok = store.WriteString(kSection, EntryName(i), i < m_paths.size() ? m_paths[i] : u"") && ok;
  return ok;
}

void CRecentArchiveList::Add(const std::u16string& path) {
  Remove(path);
  m_paths.insert(m_paths.begin(), path);
  if (m_paths.size() > kSize) m_paths.resize(kSize);
}

void CRecentArchiveList::Remove(const std::u16string& path) {
  m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
}

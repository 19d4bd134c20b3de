#pragma once
// A list of archive paths of deposits recently opened or saved through the archive's own file dialog: newest
// first, at most 8, no path twice (compared as the archive compares names). Stored as "Deposit1".."Deposit8"
// in its own section.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class SettingsStore;

class CRecentDepositList {
 public:
  static constexpr size_t kMaxEntries = 8;
  static constexpr size_t kMaxShownUnits = 30;

  explicit CRecentDepositList(std::u16string section) : m_section(std::move(section)) {}

  const std::u16string& Section() const { return m_section; }
  const std::vector<std::u16string>& Entries() const { return m_entries; }

  // Puts `path` first, dropping an equal entry and the oldest beyond kMaxEntries.
  void Add(std::u16string_view path);
  void Remove(size_t index);

  // Entries in order; gaps and empty values are skipped.
  void Load(const SettingsStore& store);
  // Writes every slot, the unused ones empty, so a shorter list replaces a longer one.
  void Save(SettingsStore& store) const;

  // The text a menu shows: the path when it has at most kMaxShownUnits units, else its first folder, "...",
  // and its name, or the name alone when that is still too long.
  std::u16string ShownText(size_t index) const;

 private:
  std::u16string m_section;
  std::vector<std::u16string> m_entries;
};

inline constexpr std::u16string_view kRecentOpenDepositSection = u"Recent Open Deposit List";
inline constexpr std::u16string_view kRecentSaveDepositSection = u"Recent Save Deposit List";

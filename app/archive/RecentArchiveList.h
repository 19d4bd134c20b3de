#pragma once
// The recent-archive list: the last four archives opened, most recent first, kept in the settings as
// "File1".."File4" of section "Recent File List".
#include <string>
#include <vector>

class SettingsStore;

class CRecentArchiveList {
 public:
  static constexpr size_t kSize = 4;

  void Load(const SettingsStore& store);
  // False when a value could not be stored (the file itself is written with the other settings).
  bool Save(SettingsStore& store) const;
  // Moves `path` to the top (the same path, compared exactly, is never listed twice).
  void Add(const std::u16string& path);
  void Remove(const std::u16string& path);
  const std::vector<std::u16string>& Paths() const { return m_paths; }

 private:
  std::vector<std::u16string> m_paths;
};

#pragma once
// The program's settings file: sections of named values, as the registry profile holds them, kept by
// wxFileConfig in one text file. Integers are decimal, strings are wxFileConfig-escaped text, and binary values
// keep their exact bytes as base64 text (wxConfig's binary form). The file is replaced atomically
// (written beside, synced, renamed) on Flush, and only then.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class wxFileConfig;

// $XDG_CONFIG_HOME/TALWICK/cofrix.conf (vendor "TALWICK", application "cofrix"), $HOME/.config when the
// variable is unset or not absolute.
std::string DefaultSettingsPath();

class SettingsStore {
 public:
  // Reads `path` when it exists; a missing file is an empty store. Nothing is written before Flush.
  explicit SettingsStore(const std::string& path);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  const std::string& Path() const { return m_path; }

  bool Exists(std::u16string_view section, std::u16string_view name) const;
  int32_t GetInt(std::u16string_view section, std::u16string_view name, int32_t fallback) const;
  std::u16string GetString(std::u16string_view section, std::u16string_view name,
                           std::u16string_view fallback) const;
  // False when the value does not exist or is not valid binary text.
  bool GetBinary(std::u16string_view section, std::u16string_view name, std::vector<uint8_t>& bytes) const;

  bool WriteInt(std::u16string_view section, std::u16string_view name, int32_t value);
  bool WriteString(std::u16string_view section, std::u16string_view name, std::u16string_view value);
  bool WriteBinary(std::u16string_view section, std::u16string_view name, const void* bytes, size_t size);

  // Names of the sections, and of the values in one section (for tests and diagnostics).
  std::vector<std::u16string> Sections() const;
  std::vector<std::u16string> Names(std::u16string_view section) const;

  // Writes the file (creating its folder, mode 0700) when anything changed; false when that failed.
  bool Flush();

 private:
  std::string m_path;
  std::unique_ptr<wxFileConfig> m_config;
  bool m_dirty = false;
};

// Reads the binary value `name` of section "Options" into `buffer` of `size` bytes. When it exists the buffer
// is zeroed and the stored bytes copied to its start, cut to `size` when longer; true. When it does not exist,
// false with the buffer untouched if `fallback` is null; otherwise `fallback` (size bytes) is written as the
// value and copied into the buffer, and the result says whether the write succeeded.
bool GetOptionsBinary(SettingsStore& store, std::u16string_view name, void* buffer, size_t size,
                      const void* fallback);

inline constexpr std::u16string_view kOptionsSection = u"Options";

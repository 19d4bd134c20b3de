/*
 * Holds the settings as a wxFileConfig tree in memory: the constructor parses the file into it,
 * getters and writers work on the tree, and Flush turns it back into text and replaces the file.
 * The tree is built from a stream and so has no file of its own to write; changes not flushed
 * before destruction are lost. Writers set a dirty flag that lets an unchanged store skip the
 * disk. Text crosses between UTF-16 and wxString by way of UTF-8.
 */
#include "app/settings/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "app/helpers/FileChunks.h"
#include "engine/base/WideString.h"

namespace {

wxString Wx(std::u16string_view text) {
  const std::string utf8 = Utf16ToUtf8(text);
  return wxString::FromUTF8(utf8.data(), utf8.size());
}

std::u16string FromWx(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return Utf8ToUtf16(std::string_view(utf8.data(), utf8.length()));
}

// The leading slash makes the key absolute, so lookups do not depend on the path that Sections and
// Names set. A '/' inside either name would act as a further group level.
wxString Key(std::u16string_view section, std::u16string_view name) {
  return wxString('/') + Wx(section) + wxString('/') + Wx(name);
}

// mkdir -p for the folder of `path`.
bool MakeParentFolders(const std::string& path) {
  // Starting at 1 skips the root slash. For "/a/b/c.conf" this makes "/a" and then "/a/b"; the
  // last part is left for the file itself.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    out.append(buffer, size_t(n));
  }
  ::close(fd);
  // n is 0 at the end of the file and negative after a read error, which tells a full read from a
  // broken one.
  return n == 0;
}

// Write beside, sync, rename over: a crash leaves the old file or the new one, never half of one.
bool ReplaceFile(const std::string& path, const void* data, size_t size) {
  const std::string temporary = path + ".new";
  // O_TRUNC reuses a temporary file left by an interrupted run, O_NOFOLLOW refuses a symbolic link
  // at that name, and a newly created file is readable by its owner only.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteFileChunked(fd, static_cast<const uint8_t*>(data), size) && ::fsync(fd) == 0;
  // close comes first in the condition so that the descriptor is released even when writing
  // failed; its own error also stops the rename.
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // Syncing the folder makes the rename itself durable. A failure here is not reported, because
  // the new file is already in place. A path without a slash gives an empty folder, hence ".".
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace

std::string DefaultSettingsPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    // With neither variable holding an absolute path, the base becomes "/.config".
    base = std::string(home && home[0] == '/' ? home : "") + "/.config";
  }
  return base + "/TALWICK/cofrix.conf";
}

SettingsStore::SettingsStore(const std::string& path) : m_path(path) {
  wxLogNull quiet;  // a damaged line is skipped; the rest of the file still loads
  std::string text;
  ReadWholeFile(path, text);  // a missing or unreadable file is an empty store
  wxMemoryInputStream input(text.data(), text.size());
  m_config = std::make_unique<wxFileConfig>(input, wxConvUTF8);
  // Values are returned as written: a string containing "$HOME" is not replaced by the variable's
  // content.
  m_config->SetExpandEnvVars(false);
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::Exists(std::u16string_view section, std::u16string_view name) const {
  return m_config->HasEntry(Key(section, name));
}

int32_t SettingsStore::GetInt(std::u16string_view section, std::u16string_view name, int32_t fallback) const {
  long value = 0;
  // Read also fails when the text is not a number, so such an entry gives the fallback just as a
  // missing one does.
  if (!m_config->Read(Key(section, name), &value)) return fallback;
  return static_cast<int32_t>(value);
}

std::u16string SettingsStore::GetString(std::u16string_view section, std::u16string_view name,
                                        std::u16string_view fallback) const {
  wxString value;
  if (!m_config->Read(Key(section, name), &value)) return std::u16string(fallback);
  return FromWx(value);
}

bool SettingsStore::GetBinary(std::u16string_view section, std::u16string_view name,
                              std::vector<uint8_t>& bytes) const {
  wxLogNull quiet;
  wxMemoryBuffer buffer;
  const wxString key = Key(section, name);
  // The caller's vector is assigned only after a successful read; on false it keeps its old
  // content.
  if (!m_config->HasEntry(key) || !m_config->Read(key, &buffer)) return false;
  const uint8_t* data = static_cast<const uint8_t*>(buffer.GetData());
  bytes.assign(data, data + buffer.GetDataLen());
  return true;
}

bool SettingsStore::WriteInt(std::u16string_view section, std::u16string_view name, int32_t value) {
  // Set without comparing values, so writing the same number again still makes the next Flush
  // rewrite the file.
  m_dirty = true;
  return m_config->Write(Key(section, name), static_cast<long>(value));
}

bool SettingsStore::WriteString(std::u16string_view section, std::u16string_view name,
                                std::u16string_view value) {
  m_dirty = true;
  return m_config->Write(Key(section, name), Wx(value));
}

bool SettingsStore::WriteBinary(std::u16string_view section, std::u16string_view name, const void* bytes,
                                size_t size) {
  wxMemoryBuffer buffer;
  buffer.AppendData(bytes, size);
  m_dirty = true;
  return m_config->Write(Key(section, name), buffer);
}

std::vector<std::u16string> SettingsStore::Sections() const {
  std::vector<std::u16string> out;
  // Enumeration works from the current path, so it is set to the root first; only top-level groups
  // are listed.
  m_config->SetPath("/");
  wxString group;
  long cookie = 0;
  for (bool more = m_config->GetFirstGroup(group, cookie); more; more = m_config->GetNextGroup(group, cookie))
    out.push_back(FromWx(group));
  return out;
}

std::vector<std::u16string> SettingsStore::Names(std::u16string_view section) const {
  std::vector<std::u16string> out;
  // SetPath creates a group that does not exist, so without this check asking for an unknown
  // section would add it to the tree.
  if (!m_config->HasGroup(wxString('/') + Wx(section))) return out;
  m_config->SetPath(wxString('/') + Wx(section));
  wxString entry;
  long cookie = 0;
  for (bool more = m_config->GetFirstEntry(entry, cookie); more; more = m_config->GetNextEntry(entry, cookie))
    out.push_back(FromWx(entry));
  m_config->SetPath("/");
  return out;
}

bool SettingsStore::Flush() {
  if (!m_dirty) return true;
  wxLogNull quiet;
  wxMemoryOutputStream output;
  if (!m_config->Save(output, wxConvUTF8)) return false;
  // The position is the number of bytes written; the buffer's allocated size may be larger and
  // must not be used as the length.
  const wxStreamBuffer* buffer = output.GetOutputStreamBuffer();
  if (!MakeParentFolders(m_path) || !ReplaceFile(m_path, buffer->GetBufferStart(), buffer->GetIntPosition()))
    return false;
  // Cleared only after the file was replaced, so a failed Flush can be tried again with the
  // changes still pending.
  m_dirty = false;
  return true;
}

bool GetOptionsBinary(SettingsStore& store, std::u16string_view name, void* buffer, size_t size,
                      const void* fallback) {
  std::vector<uint8_t> stored;
  if (store.Exists(kOptionsSection, name)) {
    // Zeroing first defines the tail of a short value: with size 8, 5 stored bytes are followed by
    // 3 zeros, while 12 are cut to 8.
    std::memset(buffer, 0, size);
    // A value that is not valid binary text reads as empty, like a value of no bytes.
    if (store.GetBinary(kOptionsSection, name, stored) && !stored.empty())
      std::memcpy(buffer, stored.data(), std::min(stored.size(), size));
    return true;
  }
  if (!fallback) return false;
  if (!store.WriteBinary(kOptionsSection, name, fallback, size)) return false;
  // memmove allows the fallback and the buffer to overlap, so a caller may pass its prefilled
  // buffer as both.
  std::memmove(buffer, fallback, size);
  return true;
}

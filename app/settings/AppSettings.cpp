/*
 * Moves the program's settings between the members of CAppSettings and its store. LoadSettings
 * reads them all except the last check time, which has its own pair of methods. SaveSettings
 * writes the options and the recent lists, but not zoom factor, application look, browser layout
 * or text tool; those have separate writers, so a change to them needs its own call. Small tables
 * pair stored names with member pointers, so that loading and saving go through the same names.
 */
#include "app/settings/AppSettings.h"

#include <cstring>

namespace {

// Indexed by media kind, in step with m_showKinds and kDefaultShowKinds; changing the order here
// would attach stored values to other kinds.
constexpr std::u16string_view kShowNames[kMediaKindCount] = {u"ShowPicture", u"ShowVideo", u"ShowAudio",
                                                             u"ShowXmp",     u"ShowPsd",   u"ShowOther"};
constexpr std::u16string_view kLastCheckTime = u"LastCheckTime";

// Pairs a stored name with the member it fills. One more row in kLayoutValues is enough for a
// value to be both loaded and saved.
struct LayoutValue {
  std::u16string_view name;
  int32_t BrowserLayout::*member;
};
constexpr LayoutValue kLayoutValues[] = {{u"DepositViewMode", &BrowserLayout::depositViewMode},
                                         {u"DepositSortColumn", &BrowserLayout::depositSortColumn},
                                         {u"DepositSortAscending", &BrowserLayout::depositSortAscending}};
constexpr std::u16string_view kDockingLayout = u"DockingLayout";
struct PlacementValue {
  std::u16string_view name;
  int32_t FramePlacement::*member;
};
constexpr PlacementValue kPlacementValues[] = {{u"MainWindowLeft", &FramePlacement::left},
                                               {u"MainWindowTop", &FramePlacement::top},
                                               {u"MainWindowWidth", &FramePlacement::width},
                                               {u"MainWindowHeight", &FramePlacement::height},
                                               {u"MainWindowMaximized", &FramePlacement::maximized}};

struct ColumnValue {
  std::u16string_view name;
  ListColumnArray ListColumns::*member;
};
constexpr ColumnValue kColumnValues[] = {{u"ListViewEnable", &ListColumns::enable},
                                         {u"ListViewFormat", &ListColumns::format},
                                         {u"ListViewWidth", &ListColumns::width}};

// Column arrays are stored as the platform held them: little-endian int32 values, 24 bytes.
void ToBytes(const ListColumnArray& values, uint8_t* bytes) {
  // Shifting rather than copying memory keeps the format the same on any byte order: 300 (0x12C)
  // is stored as 2C 01 00 00. The unsigned cast lets negative values pass bit by bit, so -1
  // becomes four FF bytes.
  for (size_t i = 0; i < values.size(); ++i)
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(values[i]) >> (8 * b));
}

void FromBytes(const uint8_t* bytes, ListColumnArray& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= uint32_t(bytes[i * 4 + b]) << (8 * b);
    values[i] = static_cast<int32_t>(v);
  }
}

}  // namespace

CAppSettings::CAppSettings(const std::string& configPath) : m_store(configPath) {}

// The result covers the column arrays and the flush only; the other values fall back to their
// defaults without affecting it.
bool CAppSettings::LoadSettings() {
  bool ok = true, wrote = false;
  // The loop takes its fall-backs from these members, so they must be reset first. Otherwise a
  // second load would offer the previous values as defaults.
  m_listColumns = ListColumns{};
  for (const ColumnValue& value : kColumnValues) {
    uint8_t fallback[kListColumnCount * 4], buffer[kListColumnCount * 4];
    ToBytes(m_listColumns.*value.member, fallback);
    // Has to be asked before GetOptionsBinary gets the fall-back; one missing name is enough to
    // make the flush at the end run.
    wrote |= !m_store.Exists(kOptionsSection, value.name);
    if (GetOptionsBinary(m_store, value.name, buffer, sizeof buffer, fallback))
      FromBytes(buffer, m_listColumns.*value.member);
    else
      ok = false;
  }
  // Reads from the options section only. The application look and the browser layout are in the
  // workspace section and call the store directly.
  const auto get = [&](std::u16string_view name, int32_t fallback) {
    return m_store.GetInt(kOptionsSection, name, fallback);
  };
  m_viewZoomFactor = get(u"ViewZoomFactor", 2);
  m_bHiColorIcons = get(u"HiColorIcons", 1);
  m_bOpenInNewWnd = get(u"OpenInNewWnd", 1);
  m_nMdiTabStyle = get(u"EnableMdiTab", 0);
  m_strNewArchiveSpace = m_store.GetString(kOptionsSection, u"NewArchiveSpace", u"4 GB");
  m_nAppLook = m_store.GetInt(kWorkspaceSection, u"ApplicationLook", 33130);
  m_bCheckLostCluster = get(u"CheckLostCluster", 0);
  m_strUILanguage = m_store.GetString(kOptionsSection, u"UILanguage", u"English");
  for (size_t kind = 0; kind < kMediaKindCount; ++kind)
    m_showKinds[kind] = get(kShowNames[kind], kDefaultShowKinds[kind]);
  // The fresh object supplies the defaults for the view values below, while the frame placement
  // falls back to 0.
  m_browserLayout = BrowserLayout{};
  m_browserLayout.docking = m_store.GetString(kWorkspaceSection, kDockingLayout, u"");
  for (const LayoutValue& value : kLayoutValues)
    m_browserLayout.*value.member = m_store.GetInt(kWorkspaceSection, value.name, m_browserLayout.*value.member);
  for (const PlacementValue& value : kPlacementValues)
    m_browserLayout.frame.*value.member = m_store.GetInt(kWorkspaceSection, value.name, 0);
  LoadImageSettings(m_store, m_pictureOptions, m_textTool);
  m_openDepositMru.Load(m_store);
  m_saveDepositMru.Load(m_store);
  // Flush stands first so that it runs even when a column array has already failed.
  if (wrote) ok = m_store.Flush() && ok;
  return ok;
}

// The results of the single writes are not collected; the return value is that of the final Flush.
bool CAppSettings::SaveSettings() {
  m_openDepositMru.Save(m_store);
  m_saveDepositMru.Save(m_store);
  for (const ColumnValue& value : kColumnValues) {
    uint8_t bytes[kListColumnCount * 4];
    ToBytes(m_listColumns.*value.member, bytes);
    m_store.WriteBinary(kOptionsSection, value.name, bytes, sizeof bytes);
  }
  const auto put = [&](std::u16string_view name, int32_t value) { m_store.WriteInt(kOptionsSection, name, value); };
  put(u"HiColorIcons", m_bHiColorIcons);
  put(u"OpenInNewWnd", m_bOpenInNewWnd);
  put(u"EnableMdiTab", m_nMdiTabStyle);
  m_store.WriteString(kOptionsSection, u"NewArchiveSpace", m_strNewArchiveSpace);
  put(u"CheckLostCluster", m_bCheckLostCluster);
  m_store.WriteString(kOptionsSection, u"UILanguage", m_strUILanguage);
  for (size_t kind = 0; kind < kMediaKindCount; ++kind) put(kShowNames[kind], m_showKinds[kind]);
  SaveImageSettings(m_store, m_pictureOptions);
  return m_store.Flush();
}

// The member takes the new factor even if storing it fails. A failed write skips the flush.
bool CAppSettings::WriteViewZoomFactor(int32_t factor) {
  m_viewZoomFactor = factor;
  return m_store.WriteInt(kOptionsSection, u"ViewZoomFactor", factor) && m_store.Flush();
}

bool CAppSettings::WriteApplicationLook(int32_t look) {
  m_nAppLook = look;
  return m_store.WriteInt(kWorkspaceSection, u"ApplicationLook", look) && m_store.Flush();
}

bool CAppSettings::SaveBrowserLayout() {
  bool ok = m_store.WriteString(kWorkspaceSection, kDockingLayout, m_browserLayout.docking);
  // The write stands before `&& ok`, so one failure does not stop the remaining values from being
  // written.
  for (const LayoutValue& value : kLayoutValues)
    ok = m_store.WriteInt(kWorkspaceSection, value.name, m_browserLayout.*value.member) && ok;
  // An unknown placement is left out, so it does not overwrite the position stored earlier.
  if (m_browserLayout.frame.Known())
    for (const PlacementValue& value : kPlacementValues)
      ok = m_store.WriteInt(kWorkspaceSection, value.name, m_browserLayout.frame.*value.member) && ok;
  return m_store.Flush() && ok;
}

// The "::" selects the free function; without it the name would find this member first.
bool CAppSettings::SaveTextToolSettings() {
  ::SaveTextToolSettings(m_store, m_textTool, m_pictureOptions);
  return m_store.Flush();
}

// `now` is the default for a missing value and also the answer when reading fails, so the caller
// gets a usable time in either case.
time_t CAppSettings::LastCheckTime(time_t now) {
  int64_t stored = 0, fallback = static_cast<int64_t>(now);
  uint8_t bytes[8], defaults[8];
  for (int b = 0; b < 8; ++b) defaults[b] = static_cast<uint8_t>(static_cast<uint64_t>(fallback) >> (8 * b));
  const bool existed = m_store.Exists(kOptionsSection, kLastCheckTime);
  if (!GetOptionsBinary(m_store, kLastCheckTime, bytes, sizeof bytes, defaults)) return now;
  // With no value there before the read, the store is flushed so that the default can serve as the
  // starting point of later runs.
  if (!existed) m_store.Flush();
  uint64_t v = 0;
  for (int b = 0; b < 8; ++b) v |= uint64_t(bytes[b]) << (8 * b);
  // Copies the bits into a signed value, so a time before 1970 keeps its sign.
  std::memcpy(&stored, &v, sizeof stored);
  return static_cast<time_t>(stored);
}

// Widening to int64_t first gives eight little-endian bytes whatever the size of time_t, the
// layout LastCheckTime puts together again.
bool CAppSettings::WriteLastCheckTime(time_t when) {
  uint8_t bytes[8];
  for (int b = 0; b < 8; ++b) bytes[b] = static_cast<uint8_t>(static_cast<uint64_t>(int64_t(when)) >> (8 * b));
  return m_store.WriteBinary(kOptionsSection, kLastCheckTime, bytes, sizeof bytes) && m_store.Flush();
}

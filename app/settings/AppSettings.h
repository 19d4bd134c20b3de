#pragma once
// The application's settings: loaded once at start-up, written once at exit, and in between the members are
// the settings that every reader uses. The application object owns one CAppSettings; tests give it a
// temporary file.
//
//   CAppSettings settings;            // DefaultSettingsPath()
//   settings.LoadSettings();          // start-up: every value, the picture options, the recent lists
//   settings.LastCheckTime(time(0));  // start-up version check (stores the time on a first run)
//   ...
//   settings.SaveTextToolSettings();  // main frame closing
//   settings.SaveSettings();          // exit
#include <array>
#include <cstdint>
#include <ctime>
#include <string>

#include "app/helpers/MediaKinds.h"
#include "app/settings/PictureSettings.h"
#include "app/settings/RecentDepositList.h"
#include "app/settings/SettingsStore.h"

inline constexpr size_t kListColumnCount = 6;
using ListColumnArray = std::array<int32_t, kListColumnCount>;

// The three column arrays of the lists: shown flag, alignment, width in pixels.
struct ListColumns {
  ListColumnArray enable = {1, 1, 1, 1, 0, 0};
  ListColumnArray format = {0, 1, 0, 0, 0, 0};
  ListColumnArray width = {120, 80, 80, 80, 80, 80};
};

// Where the main frame stood: its rectangle when neither maximised nor full screen, and whether it was
// maximised. A width or height of 0 means none was kept (the first start).
struct FramePlacement {
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t maximized = 0;
  bool Known() const { return width > 0 && height > 0; }
};

// How the browsers were left when the main frame closed: its docking layout, the frame's placement and the
// deposit list's view mode and sort. Read at start, written when the frame closes.
struct BrowserLayout {
  std::u16string docking;  // the docking manager's layout text; empty for the built-in layout
  FramePlacement frame;
  int32_t depositViewMode = 0;
  int32_t depositSortColumn = 0;
  int32_t depositSortAscending = 1;
};

class CAppSettings {
 public:
  explicit CAppSettings(const std::string& configPath = DefaultSettingsPath());

  // Reads every value into the members (missing ones take their defaults); the three column arrays are
  // written at once when missing, then the file is flushed. Reads the picture options, the text tool and the
  // two recent lists. False when the defaults could not be written.
  bool LoadSettings();
  // Writes the recent lists, the column arrays, "HiColorIcons", "OpenInNewWnd", "EnableMdiTab",
  // "NewArchiveSpace", "CheckLostCluster", "UILanguage", the six show values and the picture options, then
  // flushes. Leaves "ViewZoomFactor", "ApplicationLook" and "LastCheckTime" as they are in the file.
  // False when the file could not be written.
  bool SaveSettings();

  // The values their owners write at other moments, each stored at once.
  bool WriteViewZoomFactor(int32_t factor);
  bool WriteApplicationLook(int32_t look);
  // `m_browserLayout`, written by the main frame when it closes.
  bool SaveBrowserLayout();
  // The text tool and four picture options, written by the main frame when it closes.
  bool SaveTextToolSettings();
  // "LastCheckTime": the stored time; on a first run `now` is stored and returned.
  time_t LastCheckTime(time_t now);
  bool WriteLastCheckTime(time_t when);

  SettingsStore& Store() { return m_store; }

  ListColumns m_listColumns;
  int32_t m_viewZoomFactor = 2;
  int32_t m_bHiColorIcons = 1;
  int32_t m_bOpenInNewWnd = 1;
  int32_t m_nMdiTabStyle = 0;
  std::u16string m_strNewArchiveSpace = u"4 GB";
  int32_t m_nAppLook = 33130;
  int32_t m_bCheckLostCluster = 0;
  std::u16string m_strUILanguage = u"English";
  ShowKinds m_showKinds = kDefaultShowKinds;
  BrowserLayout m_browserLayout;
  PictureOptions m_pictureOptions;
  TextToolSettings m_textTool;
  CRecentDepositList m_openDepositMru{std::u16string(kRecentOpenDepositSection)};
  CRecentDepositList m_saveDepositMru{std::u16string(kRecentSaveDepositSection)};

 private:
  SettingsStore m_store;
};

// Where the class library kept "ApplicationLook".
inline constexpr std::u16string_view kWorkspaceSection = u"Workspace";

#pragma once
// The desktop's programs through GIO: the default program of the file's content type, "Open with" through
// GTK's application chooser, always with the file as an argument and never through a shell.
#include <type_traits>

#include <wx/window.h>
#include <wx/weakref.h>

#include "app/external/Launcher.h"

class CGioLauncher : public Launcher {
 public:
  explicit CGioLauncher(wxWindow* owner = nullptr) : m_owner(owner) {}
  LaunchResult OpenWithDefault(const std::string& path, std::string& error) override;
  LaunchResult OpenWithChosen(const std::string& path, std::string& error) override;
  bool WouldRun(const std::string& path) override;

 private:
  wxWeakRef<wxWindow> m_owner;  // none once the window is gone
};

// Content types that the desktop runs instead of showing.
bool IsRunnableContentType(const char* contentType);

#pragma once
// Starting the desktop's programs on a file. The program uses the GIO launcher; tests give their own.
#include <string>

enum class LaunchResult { Started, NoProgram, Cancelled, Failed };

class Launcher {
 public:
  virtual ~Launcher() = default;
  // The desktop's default program for the file's type, started with the file as its one argument.
  virtual LaunchResult OpenWithDefault(const std::string& path, std::string& error) = 0;
  // Lets the user pick a program ("Open with") and starts it on the file.
  virtual LaunchResult OpenWithChosen(const std::string& path, std::string& error) = 0;
  // True when opening the file would run it (a launcher entry, a script, a program) rather than show it.
  virtual bool WouldRun(const std::string& path) = 0;
};

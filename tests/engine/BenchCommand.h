#pragma once
// Runs build/bench/archive_bench with arguments, for tests of what its commands report and their exit status.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

inline std::string ArchiveBenchPath() {
  std::string path = COFRIX_BINARY_DIR;
  return path += "/bench/archive_bench";
}

// The exit status (-1 when it did not exit), with stdout and stderr together in `output` when given (stdout
// alone without `withStderr`).
inline int RunArchiveBench(const std::string& args, std::string* output = nullptr, bool withStderr = true) {
  const std::string command = "'" + ArchiveBenchPath() + "' " + args + (withStderr ? " 2>&1" : " 2>/dev/null");
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  const int status = ::pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

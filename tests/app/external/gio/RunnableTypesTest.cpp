/*
 * Checks through a table that IsRunnableContentType accepts desktop launchers, shell scripts and
 * executables, and rejects documents, pictures and an empty type; a mismatch prints the type.
 */
#include <gtest/gtest.h>

#include "app/external/wx/GioLauncher.h"

TEST(RunnableContentTypes, ProgramsAndLaunchersAskFirstDocumentsDoNot) {
  const struct {
    const char* type;
    bool runs;
  } cases[] = {
      {"application/x-desktop", true},  {"application/x-shellscript", true}, {"application/x-executable", true},
      {"application/x-ms-dos-executable", true}, {"text/plain", false}, {"image/png", false},
      {"application/pdf", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRunnableContentType(c.type), c.runs) << c.type;
}

#pragma once
// The questions and messages of external editing; the program shows them from the language library, tests
// answer them.
#include <cstdint>
#include <string>

enum class InUseAnswer { Abort, Retry, Ignore };
// Unanswered: the box was ended by the program (a signal's close), not by the user, so it decides nothing.
enum class WriteBackAnswer { Write, Decline, Unanswered };

class ExternalPrompts {
 public:
  virtual ~ExternalPrompts() = default;
  // A failure with a message string, a caption string and up to two texts for %1 and %2.
  virtual void ShowFailure(uint32_t messageId, uint32_t captionId, const std::u16string& arg1 = {},
                           const std::u16string& arg2 = {}) = 0;
  // 573: write the changed copy back? Write for OK.
  virtual WriteBackAnswer AskWriteBack(const std::u16string& archivePath) = 0;
  // 570: the copy (at `copyPath`, which the message names for deleting by hand) cannot be read.
  virtual InUseAnswer AskInUse(const std::u16string& archivePath, const std::u16string& copyPath) = 0;
  // Opening would run the file: go on?
  virtual bool AskOpenRunnable(const std::u16string& archivePath) = 0;
};

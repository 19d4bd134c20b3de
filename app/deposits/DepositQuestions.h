#pragma once
// What the deposit operations ask and tell the user. The worker's side puts each call through to the UI
// thread; tests answer from a script. Answers are the dialogs' own codes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7;

// One side of a deposit replace question: what the dialog shows of the incoming or the existing deposit.
struct ReplaceSide {
  bool known = false;  // size and time could be read
  uint64_t size = 0;
  uint64_t lastWrite = 0;
  std::u16string iconPath;  // the name the icon is made for
  uint32_t attributes = 0;
};

class DepositQuestions {
 public:
  virtual ~DepositQuestions() = default;

  // String 471 with `name`: Yes, No, All (kAnswerOk with `all` set) or Cancel.
  virtual int ConfirmDepositReplace(std::u16string_view name, const ReplaceSide& incoming, const ReplaceSide& existing,
                                    bool& all) = 0;
  // String 472 (a folder) or 497 (a category) with `path`.
  virtual int ConfirmFolderReplace(std::u16string_view path, bool category, bool& all) = 0;
  // String `id` filled with `args` as %1, %2, ...; `style` is the message box style (icon and buttons).
  virtual int Message(uint32_t id, const std::vector<std::u16string>& args, long style) = 0;
  // A disk folder (UTF-8 path) for extracting, starting in `start`; false when none was chosen.
  virtual bool ChooseFolder(uint32_t titleId, const std::string& start, std::string& folder) = 0;
};

// Message box styles the operations use.
inline constexpr long kStylePlain = 0x0, kStyleYesNo = 0x4, kStyleExclamation = 0x30;

#pragma once
// The deposit operations' questions and messages put through to the UI thread and the user's dialogs.
#include "app/deposits/DepositQuestions.h"

#include <memory>

class CDepositRecords;
class CPicture;
class IUserPrompt;
class UiBridge;
class wxIcon;

class CWorkerDepositQuestions : public DepositQuestions {
 public:
  CWorkerDepositQuestions(UiBridge& ui, IUserPrompt& prompt, CDepositRecords& records)
      : ui_(ui), prompt_(prompt), records_(records) {}

  int ConfirmDepositReplace(std::u16string_view name, const ReplaceSide& incoming, const ReplaceSide& existing,
                            bool& all) override;
  int ConfirmFolderReplace(std::u16string_view path, bool category, bool& all) override;
  int Message(uint32_t id, const std::vector<std::u16string>& args, long style) override;
  bool ChooseFolder(uint32_t titleId, const std::string& start, std::string& folder) override;

 private:
  UiBridge& ui_;
  IUserPrompt& prompt_;
  CDepositRecords& records_;
};

// A picture as an icon for the dialogs (alpha kept); an empty icon for null.
wxIcon IconOfPicture(const CPicture* picture);

/*
 * Puts the questions of deposit operations to the user through ui_.Call, building texts and icons
 * inside the lambda and returning the answer to the caller. The lambdas write to locals and
 * arguments by reference, so Call has to be finished with them before it returns. Answers start as
 * cancel, and the chosen folder as empty, so a question that was never put reads as a refusal.
 */
#include "app/deposits/wx/WorkerDepositQuestions.h"

#include <ctime>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>

#include "app/deposits/DepositRecords.h"
#include "app/dialogs/FolderDlg.h"
#include "app/dialogs/UserPrompt.h"
#include "app/worker/UiBridge.h"
#include "engine/base/WideString.h"
#include "imaging/Picture.h"
#include "platform/wx/ResourceText.h"

namespace {

constexpr uint32_t kIdsFolderHasDeposit = 471, kIdsFolderHasSubfolder = 472, kIdsCategoryHasSubcategory = 497;

// Takes seconds since the Unix epoch and gives local time, such as "2024-03-05 14:07:09"; the text
// stays empty when localtime_r fails.
wxString TimeText(uint64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return wxString::FromUTF8(text);
}

}  // namespace

wxIcon IconOfPicture(const CPicture* picture) {
  wxIcon icon;
  // Indexed pictures give an empty icon because the loop below reads colour bytes straight from
  // the row, where they would have palette indices.
  if (!picture || picture->GetWidth() == 0 || picture->IsIndexed()) return icon;
  // 24 bits per pixel give 3 bytes and 32 give 4, the fourth being alpha.
  const uint32_t w = picture->GetWidth(), h = picture->GetHeight(), bytes = picture->GetBpp() / 8;
  wxImage image(int(w), int(h), false);
  if (bytes == 4) image.InitAlpha();
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = picture->GetRow(y);
    for (uint32_t x = 0; x < w; ++x, row += bytes) {
      // The row holds blue, green, red, while SetRGB takes red first.
      image.SetRGB(int(x), int(y), row[2], row[1], row[0]);
      if (bytes == 4) image.SetAlpha(int(x), int(y), row[3]);
    }
  }
  icon.CopyFromBitmap(wxBitmap(image));
  return icon;
}

int CWorkerDepositQuestions::ConfirmDepositReplace(std::u16string_view name, const ReplaceSide& incoming,
                                                   const ReplaceSide& existing, bool& all) {
  int answer = kAnswerCancel;
  bool pressedAll = false;
  ui_.Call([&] {
    DepositReplaceQuestion question;
    question.prompt = FormatResString(kIdsFolderHasDeposit, {MessageArg(std::u16string(name))});
    // A side that is not known leaves its size and time texts empty, but still gets its icon
    // below.
    if (incoming.known) {
      question.newSize = ToWx(FormatByteSize(incoming.size, 0));
      question.newTime = TimeText(incoming.lastWrite);
    }
    if (existing.known) {
      question.oldSize = ToWx(FormatByteSize(existing.size, 0));
      question.oldTime = TimeText(existing.lastWrite);
    }
    // What GetItemIcon returns lives to the end of the statement, by which time IconOfPicture has
    // copied the pixels.
    question.newIcon = IconOfPicture(records_.GetItemIcon(incoming.iconPath, incoming.attributes).get());
    question.oldIcon = IconOfPicture(records_.GetItemIcon(existing.iconPath, existing.attributes).get());
    answer = prompt_.ConfirmDepositReplace(question, pressedAll);
  });
  all = pressedAll;
  return answer;
}

int CWorkerDepositQuestions::ConfirmFolderReplace(std::u16string_view path, bool category, bool& all) {
  int answer = kAnswerCancel;
  bool pressedAll = false;
  ui_.Call([&] {
    const wxString text = FormatResString(category ? kIdsCategoryHasSubcategory : kIdsFolderHasSubfolder,
                                          {MessageArg(std::u16string(path))});
    answer = prompt_.ConfirmFolderReplace(text, pressedAll);
  });
  all = pressedAll;
  return answer;
}

int CWorkerDepositQuestions::Message(uint32_t id, const std::vector<std::u16string>& args, long style) {
  int answer = kAnswerCancel;
  ui_.Call([&] {
    std::vector<MessageArg> formatted(args.begin(), args.end());
    answer = prompt_.ResMessage(id, style, formatted);
  });
  return answer;
}

bool CWorkerDepositQuestions::ChooseFolder(uint32_t titleId, const std::string& start, std::string& folder) {
  folder.clear();
  ui_.Call([&] {
    wxString title = LoadResString(titleId);
    if (title.empty()) title = "deposit extract to";
    // CFolderDlg takes its start directory from this global, so it has to be set before the
    // question.
    g_lastExtractFolder = wxString::FromUTF8(start);
    wxString chosen;
    if (prompt_.ChooseFolder(title, true, chosen) == IDOK) folder = chosen.utf8_string();
  });
  // Success is judged by the folder text, so IDOK with an empty path still counts as no choice.
  return !folder.empty();
}

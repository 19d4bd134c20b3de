/*
 * Asks one Yes/No question for the whole deletion and takes any answer but Yes as a refusal.
 */
#include "app/editing/DeleteQuestion.h"

#include "app/dialogs/UserPrompt.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

bool ConfirmDeleteOf(IUserPrompt& prompt, const std::vector<std::u16string>& names)
{
    // Without this return an empty list would reach the count question with 0.
    if (names.empty()) return false;
    const long style = mb::kYesNo | mb::kIconQuestion;
    const int answer = names.size() == 1 ? prompt.ResMessage(IDS_CONFIRM_DELETE_NAMED, style, {MessageArg(names.front())})
                                         : prompt.ResMessage(IDS_CONFIRM_DELETE_COUNT, style, {MessageArg(names.size())});
    return answer == IDYES;
}

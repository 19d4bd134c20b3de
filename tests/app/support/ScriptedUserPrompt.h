// An IUserPrompt that answers from a script and records every question, for tests of commands.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/UserPrompt.h"
#include "platform/wx/ResourceText.h"

struct ScriptedAnswer {
    int result = IDOK;
    wxString text;                // password, folder, typed text
    bool all = false;             // the All button of the replace questions
    std::vector<wxString> paths;  // chosen files
    int kind = 0;                 // new-document kind
};

class CScriptedUserPrompt : public IUserPrompt {
public:
    struct Question {
        std::string kind;  // "message", "password", "new password", "deposit replace", ...
        wxString text;     // the message, title or prompt
        long style = 0;
    };

    // Answers for the questions other than messages, in order; a question with no answer left fails the
    // test and is cancelled.
    std::deque<ScriptedAnswer> answers;
    // Result of every message box.
    int messageResult = IDOK;
    std::vector<Question> asked;
    // Every deposit replace question whole: the facts of both deposits.
    std::vector<DepositReplaceQuestion> replaceQuestions;
    // Called with every question as it is asked (on the thread that asks), e.g. to look at the windows then.
    std::function<void(const Question&)> onAsk;

    std::vector<wxString> Messages() const
    {
        std::vector<wxString> out;
        for (const Question& q : asked)
            if (q.kind == "message") out.push_back(q.text);
        return out;
    }

    int Message(const wxString& text, long style) override
    {
        asked.push_back({"message", text, style});
        if (onAsk) onAsk(asked.back());
        return messageResult;
    }
    int AskPassword(const wxString& title, wxString& password) override
    {
        ScriptedAnswer a = Next("password", title);
        password = a.text;
        return a.result;
    }
    int AskNewPassword(const wxString& title, int, wxString& password) override
    {
        ScriptedAnswer a = Next("new password", title);
        password = a.text;
        return a.result;
    }
    int ConfirmDepositReplace(const DepositReplaceQuestion& question, bool& all) override
    {
        replaceQuestions.push_back(question);
        ScriptedAnswer a = Next("deposit replace", question.prompt);
        all = a.all;
        return a.result;
    }
    int ConfirmFolderReplace(const wxString& prompt, bool& all) override
    {
        ScriptedAnswer a = Next("folder replace", prompt);
        all = a.all;
        return a.result;
    }
    int ChooseFolder(const wxString& title, bool, wxString& folder) override
    {
        ScriptedAnswer a = Next("folder", title);
        folder = a.result == IDOK ? a.text : wxString();
        return a.result;
    }
    int ChooseFiles(const FileQuestion& question, std::vector<wxString>& paths) override
    {
        ScriptedAnswer a = Next("files", question.title);
        paths = a.paths;
        return a.result;
    }
    int AskText(const wxString& title, const wxString&, int, wxString& text) override
    {
        ScriptedAnswer a = Next("text", title);
        if (a.result == IDOK) text = a.text;
        return a.result;
    }
    int ChooseNewDocumentKind(int& kind) override
    {
        ScriptedAnswer a = Next("new document", {});
        kind = a.kind;
        return a.result;
    }

private:
    ScriptedAnswer Next(const std::string& kind, const wxString& text)
    {
        asked.push_back({kind, text, 0});
        if (onAsk) onAsk(asked.back());
        if (answers.empty()) {
            ADD_FAILURE() << "unscripted question: " << kind << " " << text.utf8_string();
            ScriptedAnswer cancelled;
            cancelled.result = IDCANCEL;
            return cancelled;
        }
        ScriptedAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
};

// The running program with a folder of archives for the test and the user's answers scripted.
#pragma once

#include "AppTestEnvironment.h"

#include <memory>
#include <optional>

#include <wx/utils.h>

#include "program/archive/ArchiveLifecycle.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"

class ArchiveAppFixture : public AppFixture {
protected:
    std::filesystem::path m_folder;

    void SetUp() override
    {
        AppFixture::SetUp();
        m_folder = m_configHome.parent_path() / "archives";
        std::filesystem::create_directories(m_folder);
        ASSERT_TRUE(Start());
    }

    CArchiveLifecycle& Archives() { return App().Archives(); }
    ArchiveFileSystem& Fs() { return App().GetArchive(); }
    wxString PathOf(const char* name) const { return wxString::FromUTF8((m_folder / name).string()); }
    std::u16string Path16(const char* name) const { return FromWx(PathOf(name)); }

    // The answer to the next question other than a message box.
    void Answer(int result, const wxString& text = {})
    {
        ScriptedAnswer a;
        a.result = result;
        a.text = text;
        m_prompt->answers.push_back(a);
    }
    // Opens as the commands do and handles events until the open has ended (its checks run on the worker).
    bool OpenArchive(const wxString& path)
    {
        auto opened = std::make_shared<std::optional<bool>>();
        Archives().OpenDocumentFile(path, [opened](bool ok) { *opened = ok; });
        for (const auto until = WaitDeadline(); !opened->has_value() && InTime(until);) {
            Pump();
            wxMilliSleep(2);
        }
        EXPECT_TRUE(opened->has_value()) << "the open never ended";
        return opened->value_or(false);
    }
    // A new archive in the test's folder, protected by `password` (none when empty), left open.
    void CreateArchiveAt(const char* name, const wxString& password)
    {
        Answer(IDOK, password);
        const wxString path = PathOf(name);
        ASSERT_TRUE(Archives().CreateArchive(&path));
    }
};

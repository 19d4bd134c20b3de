// Stand-ins for the desktop's program launcher and the external copies' questions in the browser tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/external/ExternalPrompts.h"
#include "app/external/Launcher.h"

// Starts nothing; remembers what it was asked to open when given a list.
struct RecordingLauncher : Launcher {
    std::vector<std::string>* opened = nullptr;
    RecordingLauncher() = default;
    explicit RecordingLauncher(std::vector<std::string>* list) : opened(list) {}
    LaunchResult OpenWithDefault(const std::string& path, std::string&) override
    {
        if (opened) opened->push_back(path);
        return LaunchResult::Started;
    }
    LaunchResult OpenWithChosen(const std::string& path, std::string& error) override
    {
        return OpenWithDefault(path, error);
    }
    bool WouldRun(const std::string&) override { return false; }
};

// Declines every write-back; a failure shown fails the test.
struct QuietPrompts : ExternalPrompts {
    void ShowFailure(uint32_t id, uint32_t, const std::u16string&, const std::u16string&) override
    {
        ADD_FAILURE() << "failure " << id;
    }
    bool AskWriteBack(const std::u16string&) override { return false; }
    InUseAnswer AskInUse(const std::u16string&, const std::u16string&) override { return InUseAnswer::Abort; }
    bool AskOpenRunnable(const std::u16string&) override { return false; }
};

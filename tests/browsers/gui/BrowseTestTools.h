// Stand-ins for the desktop's program launcher and the external copies' questions in the browser tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestEnvironment.h"
#include "app/external/ExternalPrompts.h"
#include "app/external/Launcher.h"

// Declines every write-back; a failure shown fails the test.
struct QuietPrompts : ExternalPrompts {
    void ShowFailure(uint32_t id, uint32_t, const std::u16string&, const std::u16string&) override
    {
        ADD_FAILURE() << "failure " << id;
    }
    WriteBackAnswer AskWriteBack(const std::u16string&) override { return WriteBackAnswer::Decline; }
    InUseAnswer AskInUse(const std::u16string&, const std::u16string&) override { return InUseAnswer::Abort; }
    bool AskOpenRunnable(const std::u16string&) override { return false; }
};

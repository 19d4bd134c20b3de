// The one limit on the waits of the window tests. A wait ends as soon as what it waits for holds, so the limit
// only keeps a broken test from hanging: it lies far beyond what the slowest step takes on a busy machine, and
// COFRIX_WAIT_FACTOR (a positive number, default 1) stretches every limit for a slower machine still.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

inline double WaitFactor()
{
    static const double factor = [] {
        const char* text = std::getenv("COFRIX_WAIT_FACTOR");
        const double value = text ? std::strtod(text, nullptr) : 0.0;
        return value > 0.0 ? value : 1.0;
    }();
    return factor;
}

inline constexpr std::chrono::seconds kSuiteWait{120};

// How long a wait may take: the suite's limit, or `longer` where a step needs more even on an idle machine,
// stretched by the factor.
inline std::chrono::steady_clock::duration WaitLimit(std::chrono::steady_clock::duration longer = {})
{
    const auto base = std::max<std::chrono::steady_clock::duration>(kSuiteWait, longer);
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(base * WaitFactor());
}

inline std::chrono::steady_clock::time_point WaitDeadline(std::chrono::steady_clock::duration longer = {})
{
    return std::chrono::steady_clock::now() + WaitLimit(longer);
}

// Whether a wait that ends at `until` may go on.
inline bool InTime(std::chrono::steady_clock::time_point until) { return std::chrono::steady_clock::now() < until; }

// The failure of a wait that ran out: how long it waited, and with COFRIX_SHOT_DIR set a screenshot of what the
// screen showed last (the caller's message says what it waited for and what it saw).
inline ::testing::AssertionResult WaitRanOut(std::chrono::steady_clock::duration waited)
{
    auto failure = ::testing::AssertionFailure()
                   << "gave up after " << std::chrono::duration_cast<std::chrono::seconds>(waited).count()
                   << " s (the suite's wait limit; COFRIX_WAIT_FACTOR stretches it)";
    if (const char* folder = std::getenv("COFRIX_SHOT_DIR")) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string file = std::string(folder) + "/" + (test ? std::string(test->test_suite_name()) + "." +
                                                                         test->name()
                                                                   : std::string("wait")) +
                                 "-ran-out.png";
        if (std::system(("import -window root '" + file + "' 2>/dev/null").c_str()) == 0)
            failure << "; the screen: " << file;
    }
    return failure;
}

#pragma once
// With COFRIX_MOMENT_LOG set in the environment, moments of the lists' work (a folder's fill begun, its first
// rows painted) go to standard error with the wall-clock time, so that a script driving the program with real
// clicks can time them from the click (bench/browse/first_rows_real_run.sh). Without it, nothing is written.
#include <cstdio>
#include <cstdlib>
#include <ctime>

inline void LogMoment(const char* what, size_t rows)
{
    static const bool wanted = std::getenv("COFRIX_MOMENT_LOG") != nullptr;
    if (!wanted) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(stderr, "moment %lld.%06ld %s, %zu rows\n", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000,
                 what, rows);
}

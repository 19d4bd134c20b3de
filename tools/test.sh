#!/usr/bin/env bash
# Builds cofrix twice (release with debug info, and AddressSanitizer + UndefinedBehaviorSanitizer without the
# GUI) and runs every test; GUI tests run under Xvfb. A ThreadSanitizer build runs the worker tests. Then runs
# each fuzz target for a few seconds (COFRIX_FUZZ_SECONDS, default 5) when clang is there. Exits non-zero when
# anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOFRIX_SANITIZE=ON -DCOFRIX_GUI=OFF
cmake --build build-asan -j"$jobs"

status=0
(cd build && xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure -j"$jobs") || status=1
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs" -LE nosanitize) || status=1

# ThreadSanitizer over the worker and the UI bridge, and over the engine's cipher threads: only those tests and
# what they link, GUI off.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOFRIX_TSAN=ON -DCOFRIX_GUI=OFF
cmake --build build-tsan -j"$jobs" --target worker_tests engine_thread_tests
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -R '^(worker_tests|engine_thread_tests)$') || status=1

# Every fuzz target for a few seconds (bash tools/fuzz.sh SECONDS runs them longer).
if command -v clang++ >/dev/null 2>&1; then
  bash tools/fuzz.sh "${COFRIX_FUZZ_SECONDS:-5}" || status=1
fi
exit $status

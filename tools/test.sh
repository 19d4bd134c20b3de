#!/usr/bin/env bash
# Builds cofrix twice (release with debug info and the GUI; clang with AddressSanitizer, UndefinedBehaviorSanitizer
# and the fuzzers' coverage hooks, without the GUI) and runs every test; each window test program runs on an X
# server of its own. A ThreadSanitizer build runs the worker and engine thread tests. Then runs each fuzz target
# of the sanitizer build for a few seconds (COFRIX_FUZZ_SECONDS, default 5). Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
# Tests wait on the disk and on X as much as on the processor.
test_jobs=$((jobs + 2))
stage() { echo "== $1 ($(date -u +%H:%M:%S))"; }

stage "release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"

status=0
stage "release tests"
(cd build && xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure -j"$test_jobs") || status=1

stage "sanitizer build"
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOFRIX_SANITIZE=ON \
  -DCOFRIX_GUI=OFF
cmake --build build-asan -j"$jobs"
stage "sanitizer tests"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$test_jobs" -LE nosanitize) || status=1

# ThreadSanitizer over the worker and the UI bridge, and over the engine's cipher threads: only those tests and
# what they link, GUI off.
stage "thread-sanitizer build and tests"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOFRIX_TSAN=ON -DCOFRIX_GUI=OFF
cmake --build build-tsan -j"$jobs" --target worker_tests engine_thread_tests
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -R '^(worker_tests|engine_thread_tests)$') || status=1

# Every fuzz target for a few seconds (bash tools/fuzz.sh SECONDS runs them longer).
stage "fuzz targets"
FUZZ_BUILD_DIR=build-asan bash tools/fuzz.sh "${COFRIX_FUZZ_SECONDS:-5}" || status=1
stage "done"
exit $status

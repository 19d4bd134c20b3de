#!/usr/bin/env bash
# Checks the engine's folder order (tools/check-engine-layers.sh), then builds cofrix twice (release with debug
# info and the GUI; clang with AddressSanitizer, UndefinedBehaviorSanitizer and the fuzzers' coverage hooks,
# without the GUI) and runs every test; each window test program runs on an X server of its own. A
# ThreadSanitizer build runs the worker, engine and find thread tests. Then runs each fuzz target of the
# sanitizer build for a few seconds (COFRIX_FUZZ_SECONDS, default 5). Exits non-zero when anything fails.
# The builds leave out the benchmark programs no test runs and the release build carries line tables only; the
# next build runs beside each test stage at the lowest priority, so it takes only the processor time the tests
# leave while they wait on X and the disk, and at normal priority once they are done. Every build treats compiler
# warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
# Tests wait on the disk and on X as much as on the processor.
test_jobs=$((jobs + 2))
stage() { echo "== $1 ($(date -u +%H:%M:%S))"; }

stage "engine layers"
bash tools/check-engine-layers.sh

# background_build DIR COMMAND...: runs COMMAND at the lowest priority, its output in DIR/ci-build.log, in a
# process group of its own.
background_build() {
  background_dir=$1
  shift
  background_command=("$@")
  mkdir -p "$background_dir"
  setsid nice -n 19 "$@" > "$background_dir/ci-build.log" 2>&1 &
  background=$!
}
# finish_build: waits for the background build and stops the command when it failed. Once the tests it ran
# beside are done, the lowest priority only starves it on a busy machine: a build still running is stopped and
# goes on at normal priority (ninja keeps what it finished).
finish_build() {
  local status=0
  if kill -0 "$background" 2>/dev/null && kill -TERM -- "-$background" 2>/dev/null; then
    wait "$background" || true
    "${background_command[@]}" >> "$background_dir/ci-build.log" 2>&1 || status=$?
  else
    wait "$background" || status=$?
  fi
  if [ "$status" -ne 0 ]; then
    tail -40 "$background_dir/ci-build.log"
    echo "== $background_dir failed to build"
    exit 1
  fi
}

stage "release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOFRIX_BENCH=OFF -DCOFRIX_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build -j"$jobs"

status=0
stage "release tests, the sanitizer build beside them"
background_build build-asan bash -c "CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOFRIX_SANITIZE=ON -DCOFRIX_GUI=OFF -DCOFRIX_BENCH=OFF -DCOFRIX_WERROR=ON && \
  cmake --build build-asan -j$jobs"
(cd build && xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure -j"$test_jobs") || status=1
stage "sanitizer build"
finish_build

# ThreadSanitizer over the worker and the UI bridge, over the engine's cipher threads and over the find
# dialogs' decoding threads: only those tests and what they link, GUI off (COFRIX_TARGETS, so no other test
# program is built to lend them its precompiled header).
stage "sanitizer tests, the thread-sanitizer build beside them"
background_build build-tsan bash -c "cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCOFRIX_TSAN=ON -DCOFRIX_WERROR=ON -DCOFRIX_GUI=OFF '-DCOFRIX_TARGETS=worker_tests;engine_thread_tests;find_thread_tests' && \
  cmake --build build-tsan -j$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$test_jobs" -LE nosanitize) || status=1
stage "thread-sanitizer build"
finish_build
stage "thread-sanitizer tests"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -R '^(worker_tests|engine_thread_tests|find_thread_tests)$') || status=1

# Every fuzz target for a few seconds (bash tools/fuzz.sh SECONDS runs them longer).
stage "fuzz targets"
FUZZ_SEED=${FUZZ_SEED:-1} FUZZ_BUILD_DIR=build-asan bash tools/fuzz.sh "${COFRIX_FUZZ_SECONDS:-5}" || status=1
stage "done"
exit $status

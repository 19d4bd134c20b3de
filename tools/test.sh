#!/usr/bin/env bash
# Builds cofrix twice (release with debug info, and AddressSanitizer + UndefinedBehaviorSanitizer without the
# GUI) and runs every test; GUI tests run under Xvfb. Exits non-zero when anything fails.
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
exit $status

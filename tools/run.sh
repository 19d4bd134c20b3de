#!/usr/bin/env bash
# Builds cofrix and starts it. While the program itself is not there yet, runs the engine benchmarks instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
if [ -x build/app/cofrix ]; then
  exec build/app/cofrix "$@"
fi
for b in build/bench/cipher_bench; do
  [ -x "$b" ] && "$b"
done

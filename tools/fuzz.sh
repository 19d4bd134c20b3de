#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (build-fuzz, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every one of them for SECONDS each (default 60), as many at once as there are cores.
#   bash tools/fuzz.sh [SECONDS] [TARGET...]
# Each target starts from the seeds its own code writes, plus the resources of the language libraries and the
# resource test library of build/ when those were built. Corpora grow in build-fuzz/fuzz-corpus/NAME; an input
# that crashes a target is kept as build-fuzz/fuzz-artifacts/NAME-crash-... and its log beside it.
# FUZZ_JOBS sets how many run at once. Exits non-zero when any target failed.
# Replay one input: build-fuzz/tests/fuzz/NAME FILE
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOFRIX_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$jobs"

targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < build-fuzz/fuzzers.txt
libraries=()
for f in build/data/cofrixENU.dll build/data/cofrixDEU.dll build/tests/platform/wx/fixture/layer.dll; do
  [ -f "$f" ] && libraries+=("$PWD/$f")
done
mkdir -p build-fuzz/fuzz-corpus build-fuzz/fuzz-artifacts

run_target() {
  local name=$1 seconds=$2
  shift 2
  local program=build-fuzz/tests/fuzz/$name corpus=build-fuzz/fuzz-corpus/$name
  local log=build-fuzz/fuzz-artifacts/$name.log
  "$program" --write-seeds "$corpus" "$@"
  if "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="build-fuzz/fuzz-artifacts/$name-" "$corpus" >"$log" 2>&1; then
    echo "$name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, no fault"
  else
    echo "$name: FAULT (see $log)"
    grep -m1 -A12 '^==[0-9]*==ERROR\|runtime error\|deadly signal\|out-of-memory\|timeout' "$log" || tail -20 "$log"
    return 1
  fi
}
export -f run_target

status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target "$@"' _ {} "$seconds" "${libraries[@]}" \
  || status=1
exit $status

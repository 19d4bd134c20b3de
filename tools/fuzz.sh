#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (build-fuzz, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every one of them for SECONDS each (default 60), as many at once as there are cores.
#   bash tools/fuzz.sh [SECONDS] [TARGET...]
# Each target starts from the seeds its own code writes, plus the resources of the language libraries and the
# resource test library of build/ when those were built. Corpora grow in build-fuzz/fuzz-corpus/NAME; an input
# that crashes a target is kept as build-fuzz/fuzz-artifacts/NAME-crash-... and its log beside it.
# FUZZ_JOBS sets how many run at once. FUZZ_BUILD_DIR names a clang sanitizer build (-DCOFRIX_SANITIZE=ON
# with clang) that holds the targets already, in place of build-fuzz. Exits non-zero when any target failed.
# FUZZ_SEED fixes libFuzzer's seed, so that a short run makes the same inputs on every machine (the test command
# sets it); unset, each run draws its own. Replay one input: build-fuzz/tests/fuzz/NAME FILE
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-$(nproc)}
fuzzdir=${FUZZ_BUILD_DIR:-build-fuzz}

if [ -z "${FUZZ_BUILD_DIR:-}" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOFRIX_FUZZ=ON >/dev/null
fi
mapfile -t all < "$fuzzdir/fuzzers.txt"
cmake --build "$fuzzdir" -j"$jobs" --target "${all[@]}"

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
libraries=()
for f in build/data/cofrixENU.dll build/data/cofrixDEU.dll build/tests/platform/wx/fixture/layer.dll; do
  [ -f "$f" ] && libraries+=("$PWD/$f")
done
mkdir -p "$fuzzdir/fuzz-corpus" "$fuzzdir/fuzz-artifacts"
export fuzzdir FUZZ_SEED

run_target() {
  local name=$1 seconds=$2
  shift 2
  local program=$fuzzdir/tests/fuzz/$name corpus=$fuzzdir/fuzz-corpus/$name
  local log=$fuzzdir/fuzz-artifacts/$name.log
  "$program" --write-seeds "$corpus" "$@"
  local seed=()
  [ -z "${FUZZ_SEED:-}" ] || seed=(-seed="$FUZZ_SEED")
  if "$program" "${seed[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$fuzzdir/fuzz-artifacts/$name-" "$corpus" >"$log" 2>&1; then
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

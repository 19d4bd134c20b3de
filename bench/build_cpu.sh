#!/usr/bin/env bash
# The processor time of a build from nothing, without ccache: configures DIR (removed first) with the given
# cmake options, builds it with ninja, and prints user and system seconds, the number of steps, the sum of the
# steps' durations and the 30 longest steps from ninja's log. On a busy machine compare processor seconds, not
# wall time.
#   bash bench/build_cpu.sh DIR [-j N] [cmake options...]
#   bash bench/build_cpu.sh build-bench -j 4 -DCMAKE_BUILD_TYPE=RelWithDebInfo
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:?usage: build_cpu.sh DIR [-j N] [cmake options...]}
shift
jobs=$(nproc)
if [ "${1:-}" = "-j" ]; then
  jobs=$2
  shift 2
fi
rm -rf "$dir"
cmake -S . -B "$dir" -G Ninja "$@" > /dev/null
export CCACHE_DISABLE=1
/usr/bin/time -f '%U user seconds, %S system seconds, %e wall seconds' cmake --build "$dir" -j"$jobs" > "$dir/build.log"
awk -F'\t' '!/^#/ { d = ($2 - $1) / 1000; sum += d; n++ } END { printf "%d steps, %.0f seconds of step time\n", n, sum }' \
  "$dir/.ninja_log"
awk -F'\t' '!/^#/ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$dir/.ninja_log" | sort -rn | head -30

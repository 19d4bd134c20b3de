#!/usr/bin/env bash
# The time from a real double click on a folder in the folder tree to its first rows painted in the program,
# beside browse_bench's "open to the first painted rows" on the same archive. The archive (made by browse_bench
# when missing: a folder "Photos" of COUNT deposits with thumbnails, empty password) is opened in the program,
# the question about lost thumbnails is answered No, and "Photos" is double-clicked in the folder tree (the
# frame at 0,0 1600x1180: the node at 92,264). The program's moment log (COFRIX_MOMENT_LOG) gives the
# wall-clock times of the fill begun, the rows filled, the lists reloaded and the first rows painted. Each run
# starts the program afresh, so the folder is read cold. Needs a display (xvfb-run -a -s '-screen 0 1600x1200x24').
#   bash first_rows_real_run.sh BUILD_DIR ARCHIVE [COUNT] [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
archive=$(realpath -m "$2")
count=${3:-100000}
runs=${4:-3}
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/program/real_run_steps.sh"
real_run_begin first-rows-run

[ -f "$archive" ] || "$build/bench/browse/browse_bench" "$archive" "$count" 0 >/dev/null
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "browse_bench: $("$build/bench/browse/browse_bench" "$archive" "$count" 0 | grep 'open to the first painted rows')"

export COFRIX_MOMENT_LOG=1
for run in $(seq 1 "$runs"); do
  log=$work/stderr-$run.txt
  (cd "$work" && exec "$build/program/cofrix" "$archive" 2>"$log") &
  program=$!
  pids+=($program)
  until=$(wait_deadline)
  frame=""
  while waiting "$until"; do
    for question in $(questions); do
      xdotool windowactivate --sync "$question" 2>/dev/null && sleep 0.3 && xdotool key Escape
    done
    frame=$(first_window '^cofrix - ')
    [ -n "$frame" ] && [ -z "$(questions)" ] && grep -q 'lists reloaded' "$log" && break
    sleep 0.2
  done
  [ -n "$frame" ] || fail "the archive did not open"
  xdotool windowmove --sync "$frame" 0 0
  xdotool windowsize --sync "$frame" 1600 1180
  sleep 2
  # The pointer is moved there first: a synced move to where the pointer already is can wait many seconds.
  xdotool mousemove --sync 300 700
  xdotool mousemove --sync 92 264
  sleep 0.5
  start=$(date +%s.%N)
  xdotool click --repeat 2 --delay 80 1
  until=$(wait_deadline)
  while waiting "$until"; do
    grep -q "first rows painted, $count rows" "$log" && break
    sleep 0.05
  done
  grep -q "first rows painted, $count rows" "$log" || fail "the folder's rows were never painted"
  awk -v start="$start" '$1 == "moment" && $2 + 0 >= start + 0 {
      what = $0; sub(/^moment [0-9.]+ /, "", what); sub(/, [0-9]+ rows$/, "", what)
      if (!(what in seen)) { seen[what] = 1; printf "  %-20s %.3f s after the click\n", what, $2 - start }
    }' "$log" | sed "s/^/run $run:/"
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

#!/usr/bin/env bash
# Kills the program's import (deposits_bench, real clock) of 1,000 files with SIGKILL at random moments and
# checks after each kill that every file stored more than 2 s before the kill is in the reopened archive byte
# for byte, that the tag made before the import is there and that `archive_bench check` finds nothing. Prints
# per round the moment of the kill, the files stored by then, the files kept and the age of the newest kept
# file's loss window.
# Usage: bench/deposits/import_kill.sh [BUILD_DIR] [ROUNDS]   (default build, 10 rounds; about 250 MB of disk)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rounds=${2:-10}
deposits=$build/bench/deposits/deposits_bench
archive=$build/bench/archive_bench
work=$(mktemp -d -p "${TMPDIR:-/tmp}")
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2> /dev/null; rm -rf "$work"' EXIT
fail() { echo "import kill: round $round: $*"; trap - EXIT; echo "(left in $work)"; exit 1; }
now_ms() { date +%s%3N; }

mkdir -p "$work/in/many"
perl "$(dirname "$0")/make_import_files.pl" "$work/in/many" $((20 * 1048576)) 9973 400000
ls "$work/in/many" | LC_ALL=C sort > "$work/order"

start=$(now_ms)
"$deposits" import "$work/full.cxa" "$work/in/many" > /dev/null
full=$(( $(now_ms) - start ))
echo "a whole import takes $full ms"

for round in $(seq 1 "$rounds"); do
  rm -rf "$work/a.cxa" "$work/a.cxa-journal" "$work/out"
  delay=$(( 300 + (RANDOM * 32768 + RANDOM) % (full > 600 ? full - 300 : 300) ))
  "$deposits" import "$work/a.cxa" "$work/in/many" --tag session --checkpoints > "$work/run.out" 2> /dev/null &
  pid=$!
  sleep "$(awk -v ms="$delay" 'BEGIN { print ms / 1000 }')"
  killed=$(now_ms)
  kill -9 "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  pid=
  stored=$(awk '$1 == "stored" { n = $2 } END { print n + 0 }' "$work/run.out")
  due=$(awk -v k="$killed" '$1 == "stored" && $3 < k - 2000 { n = $2 } END { print n + 0 }' "$work/run.out")
  if [ ! -e "$work/a.cxa" ] || ! "$archive" list "$work/a.cxa" > /dev/null 2>&1; then
    [ "$due" -eq 0 ] || fail "the archive does not open, though $due files were stored more than 2 s before the kill"
    echo "round $round: killed at $delay ms, before the archive was made"
    continue
  fi
  "$archive" check "$work/a.cxa" > "$work/check.out" 2>&1 || fail "check reports: $(head -3 "$work/check.out")"
  "$archive" extract "$work/a.cxa" "$work/out" > /dev/null 2>&1 || fail "extract fails"
  kept=$( (find "$work/out/many" -type f 2> /dev/null || true) | wc -l)
  [ "$kept" -ge "$due" ] || fail "$kept files kept, but $due were stored more than 2 s before the kill"
  if [ "$kept" -gt 0 ]; then
    head -n "$kept" "$work/order" > "$work/kept"
    (cd "$work/in/many" && xargs -d '\n' sha256sum < "$work/kept") > "$work/in.sums"
    (cd "$work/out/many" && xargs -d '\n' sha256sum < "$work/kept") > "$work/out.sums" 2>&1 || fail "kept files are not the first $kept"
    cmp -s "$work/in.sums" "$work/out.sums" || fail "kept files differ"
  fi
  if [ "$kept" -gt 0 ]; then
    "$build/bench/deposits/deposits_bench" tags "$work/a.cxa" | grep -q -x "$(printf 'session\t1')" || fail "the tag is lost"
  fi
  echo "round $round: killed at $delay ms: $stored files stored, $kept kept, $due stored more than 2 s before"
done
echo "import kill: $rounds rounds sound"

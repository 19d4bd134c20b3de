#!/usr/bin/env bash
# Kills `archive_bench add --flush-each` at random moments; after each kill the archive must open, and every
# file reported as flushed must extract identical. Usage: bench/kill_test.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=${1:-build}
rounds=${2:-20}
bench="$build/bench/archive_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/deep/er"
for i in $(seq 1 300); do head -c $((1000 + i * 97)) /dev/urandom > "$work/src/f$i.bin"; done
for i in $(seq 1 100); do head -c $((500 + i * 31)) /dev/urandom > "$work/src/deep/er/g$i.bin"; done
"$bench" create "$work/a.cxa" --password kill 2>/dev/null
total=0
for round in $(seq 1 "$rounds"); do
  "$bench" add "$work/a.cxa" "$work/src" --password kill --flush-each > "$work/flushed" 2>/dev/null &
  pid=$!
  sleep "0.$((RANDOM % 9 + 1))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$work/out"
  "$bench" extract "$work/a.cxa" "$work/out" --password kill 2>/dev/null || { echo "round $round: archive does not open"; exit 1; }
  while read -r word path; do
    [ "$word" = flushed ] || continue
    rel=${path//\\//}
    cmp -s "$work/out$rel" "$work/${rel#/}" || cmp -s "$work/out$rel" "$work/src/${rel#/src/}" ||
      { echo "round $round: $path differs"; exit 1; }
    total=$((total + 1))
  done < "$work/flushed"
done
echo "kill test: $rounds rounds, $total flushed files checked, all identical"

#!/usr/bin/env bash
# Kills archive_bench with SIGKILL at random moments of the operations that change an archive, and checks after
# every kill that the archive opens (the engine's check, then a second open), that the check finds nothing but
# lost clusters, that every file reported as flushed extracts identical and that no file stored before the
# killed operation changed. The rounds are shared out over five kinds: an add of 1,000 files into one folder with
# a flush per file (30 %), an add that grows a full 4 GiB archive (10 %), a resize up or down (20 %), a
# defragmentation (20 %) and a password change (20 %).
# Usage: bench/kill_test.sh [BUILD_DIR] [ROUNDS]   (default build, 100 rounds; needs about 20 GiB of free disk)
set -euo pipefail
build=${1:-build}
rounds=${2:-100}
bench="$(cd "$build" && pwd)/bench/archive_bench"
work=$(mktemp -d -p "${TMPDIR:-/tmp}")
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "kill test: $*"; exit 1; }
random_ms() { echo $(( (RANDOM * 32768 + RANDOM) % $1 )); }

# Runs the command in the background and kills it after a random delay below $1 milliseconds.
killed_run() {
  local limit=$1
  shift
  "$@" > run.out 2> run.err &
  local pid=$!
  sleep "$(awk -v ms="$(random_ms "$limit")" 'BEGIN { print ms / 1000 }')"
  kill -9 "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
}

# Checks ARCHIVE (opened with the first of the passwords that opens it) against the expected files: lines
# "ARCHIVE-PATH<TAB>DISK-FILE" in the file $2, plus every file run.out reports as flushed (DISK-ROOT $3).
verify() {
  local archive=$1 expected=$2 diskRoot=$3
  shift 3
  local password="" p
  for p in "$@"; do
    if "$bench" list "$archive" --password "$p" > /dev/null 2>&1; then password=$p; break; fi
  done
  "$bench" list "$archive" --password "$password" > /dev/null 2>&1 || fail "round $round ($kind): the archive does not open"
  "$bench" check "$archive" --password "$password" > check.out 2>&1 || true
  if grep -v -e '^lost cluster: ' -e '^check: ' check.out | grep -q .; then
    fail "round $round ($kind): check reports $(grep -v -e '^lost cluster: ' -e '^check: ' check.out | head -3)"
  fi
  "$bench" list "$archive" --password "$password" > /dev/null 2>&1 || fail "round $round ($kind): a second open fails"
  rm -rf out
  "$bench" extract "$archive" out --password "$password" > /dev/null 2>&1 || fail "round $round ($kind): extract fails"
  local path disk
  while IFS=$'\t' read -r path disk; do
    cmp -s "out${path//\\//}" "$disk" || fail "round $round ($kind): $path changed"
    checked=$((checked + 1))
  done < "$expected"
  if [ -s run.out ]; then
    while read -r word path; do
      [ "$word" = flushed ] || continue
      disk="$diskRoot${path//\\//}"
      cmp -s "out${path//\\//}" "$disk" || fail "round $round ($kind): flushed $path differs"
      flushed=$((flushed + 1))
    done < run.out
  fi
  rm -rf out
}

# Disk files "$1/name$i.bin", $2 of them, sizes from $3 bytes up.
make_files() {
  mkdir -p "$1"
  local i
  for i in $(seq 1 "$2"); do head -c $(( $3 + (i * 977) % 20000 )) /dev/urandom > "$1/f$i.bin"; done
}
# The expected-file list of a disk folder stored under the archive's root.
expect_folder() { local f; for f in "$1"/*; do printf '\\%s\\%s\t%s\n' "$(basename "$1")" "$(basename "$f")" "$f"; done; }

checked=0
flushed=0
declare -A done_rounds

# Stored before every killed operation.
make_files pre 40 3000
make_files pre2 6 400000
expect_folder pre > pre.list
expect_folder pre2 >> pre.list
"$bench" create small.cxa --password kill 2> /dev/null
"$bench" add small.cxa pre pre2 --password kill > /dev/null 2>&1
make_files many 1000 200

# A full 4 GiB archive: one large file takes all but a few clusters.
bigRounds=$(( rounds / 10 ))
if [ "$bigRounds" -gt 0 ]; then
  "$bench" create full.cxa --password kill 2> /dev/null
  "$bench" add full.cxa pre --password kill > /dev/null 2>&1
  mkdir -p big && truncate -s $(( (262079 - 400) * 16384 )) big/big.bin
  "$bench" add full.cxa big --password kill > /dev/null 2>&1
  expect_folder pre > full.list
  expect_folder big >> full.list
  make_files grow 1 8000000
fi

for round in $(seq 1 "$rounds"); do
  slot=$(( round % 10 ))
  case $slot in
    0) kind=growth ;;
    1|2|3) kind=flush ;;
    4|5) kind=resize ;;
    6|7) kind=defrag ;;
    *) kind=rekey ;;
  esac
  done_rounds[$kind]=$(( ${done_rounds[$kind]:-0} + 1 ))
  case $kind in
    flush)
      cp --sparse=always small.cxa a.cxa
      killed_run 8000 "$bench" add a.cxa many --password kill --flush-each
      verify a.cxa pre.list "$work" kill
      ;;
    growth)
      cp --sparse=always full.cxa a.cxa
      killed_run 6000 "$bench" add a.cxa grow --password kill --flush-each
      verify a.cxa full.list "$work" kill
      ;;
    resize)
      cp --sparse=always small.cxa a.cxa
      if [ $(( done_rounds[$kind] % 2 )) -eq 0 ]; then
        "$bench" resize a.cxa 8589934592 --password kill > /dev/null 2>&1
        killed_run 400 "$bench" resize a.cxa 4294967296 --password kill
      else
        killed_run 400 "$bench" resize a.cxa 12884901888 --password kill
      fi
      : > run.out
      verify a.cxa pre.list "$work" kill
      ;;
    defrag)
      # Replacing every file of one folder leaves gaps between the others for the defragmentation to close.
      cp --sparse=always small.cxa a.cxa
      rm -rf pre3 && make_files pre3 30 30000 && "$bench" add a.cxa pre3 --password kill > /dev/null 2>&1
      for f in pre3/*; do head -c $(( RANDOM % 50000 + 1 )) /dev/urandom > "$f"; done
      "$bench" add a.cxa pre3 --password kill > /dev/null 2>&1
      { cat pre.list; expect_folder pre3; } > defrag.list
      killed_run 600 "$bench" defrag a.cxa --password kill
      : > run.out
      verify a.cxa defrag.list "$work" kill
      ;;
    rekey)
      cp --sparse=always small.cxa a.cxa
      killed_run 600 "$bench" passwd a.cxa --password kill --new-password other
      : > run.out
      verify a.cxa pre.list "$work" kill other
      ;;
  esac
done
summary=""
for kind in flush growth resize defrag rekey; do summary+="$kind ${done_rounds[$kind]:-0}, "; done
echo "kill test: $rounds rounds (${summary%, }), $checked stored files and $flushed flushed files checked, all identical"

#!/usr/bin/env bash
# The program's import (deposits_bench runs its code headless) killed with SIGKILL halfway through 1,000 files:
# the reopened archive holds every file of the last checkpoint byte for byte and nothing after it, the tag
# made in the session before the import is there, and `check` finds nothing. The checkpoints' clock advances
# 100 ms per stored file, so one comes every 20 files however fast the machine is; the import holds after 710
# files, inside a file that streams or at the next one, until it is killed.
# Usage: ImportKillTest.sh DEPOSITS_BENCH ARCHIVE_BENCH
set -euo pipefail
deposits=$1
archive=$2
work=$(mktemp -d -p "${TMPDIR:-/tmp}")
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2> /dev/null; rm -rf "$work"' EXIT
fail() { echo "import kill test: $*"; exit 1; }

mkdir -p "$work/in/many"
# Every hundredth file streams in two pieces; the others are small.
perl "$(dirname "$0")/../../../bench/deposits/make_import_files.pl" "$work/in/many" $((5 * 1048576)) 977 20000

"$deposits" import "$work/a.cxa" "$work/in/many" --tag session --checkpoints --clock-per-file 100 --hold-at 710 \
  > "$work/run.out" 2> "$work/run.err" &
pid=$!
for _ in $(seq 1 1200); do
  grep -q '^holding$' "$work/run.out" && break
  kill -0 "$pid" 2> /dev/null || fail "the import ended before it was killed: $(tail -3 "$work/run.out" "$work/run.err")"
  sleep 0.1
done
grep -q '^holding$' "$work/run.out" || fail "the import never reached file 710"
kill -9 "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 137 ] || fail "the import ended with status $status, not by the kill"

# The program opens what the import made: the header names the offline authentication type and a header cipher.
header=$(od -An -tu1 -j54 -N2 "$work/a.cxa" | tr -s ' ')
[ "$header" = " 1 2" ] || fail "the archive's authentication type and header cipher are$header: the program does not open it"

sed -n 's/^flushed //p' "$work/run.out" > "$work/flushed"
[ "$(wc -l < "$work/flushed")" -eq 700 ] || fail "$(wc -l < "$work/flushed") files reported at checkpoints, not 700"

"$archive" check "$work/a.cxa" > "$work/check.out" 2>&1 || fail "check reports: $(head -5 "$work/check.out")"
if grep -q -e '^lost cluster' -e '^cross link' -e '^broken entry' -e '^shared folder' -e 'not checked' "$work/check.out"; then
  fail "check reports: $(head -5 "$work/check.out")"
fi
"$deposits" tags "$work/a.cxa" > "$work/tags.out" || fail "the tags cannot be read"
grep -q -x "$(printf 'session\t1')" "$work/tags.out" || fail "the session's tag is lost: $(cat "$work/tags.out")"

"$archive" extract "$work/a.cxa" "$work/out" > /dev/null 2>&1 || fail "extract fails"
sed -e 's|^|.|' -e 's|\\|/|g' "$work/flushed" > "$work/flushed.disk"
(cd "$work/in" && xargs -d '\n' sha256sum < "$work/flushed.disk") > "$work/in.sums"
(cd "$work/out" && xargs -d '\n' sha256sum < "$work/flushed.disk") > "$work/out.sums" 2>&1 ||
  fail "files of the last checkpoint are missing: $(grep -m3 -v '^[0-9a-f]\{64\} ' "$work/out.sums")"
cmp -s "$work/in.sums" "$work/out.sums" || fail "files differ: $(diff "$work/in.sums" "$work/out.sums" | head -4)"
[ "$(find "$work/out/many" -type f | wc -l)" -eq 700 ] || fail "$(find "$work/out/many" -type f | wc -l) files, not the 700 of the last checkpoint"
echo "import kill test: 700 files of the last checkpoint whole, the tag kept, check clean"

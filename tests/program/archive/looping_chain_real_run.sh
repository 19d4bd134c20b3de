#!/usr/bin/env bash
# An archive whose 20,000-byte file's first cluster links to itself (one changed table entry), opened in the
# program started as users start it and driven by real keys. Yes to the cross-link question: the repair ends
# in moments (the time from the answer to the open frame is printed), the archive does not grow past twice its
# size, the chain is cut where it came back, and the lost-cluster search (switched on) keeps the file's lost
# tail and says so. Then SIGTERM in the middle of the repair (held there by COFRIX_TEST_REPAIR_PAUSE_MS, as
# the repair alone ends in milliseconds): the program ends by itself within two seconds, the archive as it was.
# Needs a display (run under tools/xvfb-test.sh); COFRIX_SHOT_DIR keeps the screenshots.
#   bash looping_chain_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin looping-chain-real-run python3
bench=("$build/bench/archive_bench")
printf 'CheckLostCluster=1\n' >>"$XDG_CONFIG_HOME/TALWICK/cofrix.conf"
shots=${COFRIX_SHOT_DIR:-$work}

# A photo, then the file: its two clusters are the ones the add took that were free before it.
pristine="$work/pristine.cxa"
photo_archive "$pristine" photo='#ff00ff'
head -c 20000 /dev/urandom >"$work/in/f20k.bin"
cp "$pristine" "$work/before-file.cxa"
"${bench[@]}" add "$pristine" "$work/in/f20k.bin" --password 'pass word' >/dev/null 2>&1 || fail "the file was not added"
first=$(python3 - "$work/before-file.cxa" "$pristine" <<'EOF'
import struct, sys
before, after = (open(p, 'rb').read() for p in sys.argv[1:3])
entry = lambda data, c: struct.unpack_from('<I', data, 1024 + 4 * c)[0]
for c in range(2, 4095):
    if entry(before, c) == 0 and entry(before, c + 1) == 0 and entry(after, c) == c + 1 and entry(after, c + 1) == 1:
        print(c)
        break
EOF
)
[ -n "$first" ] || fail "the file's clusters were not found"
python3 - "$pristine" "$first" <<'EOF'
import struct, sys
with open(sys.argv[1], 'r+b') as f:
    c = int(sys.argv[2])
    f.seek(1024 + 4 * c)
    f.write(struct.pack('<I', c))
EOF
"${bench[@]}" check "$pristine" --password 'pass word' >"$work/check.txt" 2>&1 || true
grep -q "f20k.bin: its chain loops back to cluster $first" "$work/check.txt" || fail "the loop is not planted: $(cat "$work/check.txt")"
[ "$(grep -cE '^(broken entry|cross link): .*f20k' "$work/check.txt")" -eq 1 ] ||
  fail "check names the looping file more than once: $(cat "$work/check.txt")"
archive="$work/photos.cxa"

# Starts the program on the archive and types the password; the first question is then the cross-link one.
open_to_question() {
  (cd "$work" && exec "$build/program/cofrix" "$archive" 2>>"$work/stderr.txt") &
  program=$!
  pids+=($program)
  give_password
  until_ok "the cross-link question did not show" question_up
  sleep 0.5
  import -window root "$shots/looping-chain-$1-question.png"
}
# Yes to the question in front (its default button: the screenshot of the question shows it).
answer_yes() {
  local question
  question=$(questions | sed -n 1p)
  xdotool windowactivate --sync "$question" 2>/dev/null
  sleep 0.3
  xdotool key Return
}

# 1. Yes: the repair, then the open ends with the frame (every later box is answered with its default).
cp "$pristine" "$archive"
size_before=$(stat -c %s "$archive")
open_to_question repair
start=$(date +%s%N)
answer_yes
until=$(wait_deadline)
frame=""
boxes=()
while waiting "$until"; do
  for question in $(questions); do
    # Each box once on the screen: the kept lost clusters' message, the offer to restore thumbnails and its end.
    if [[ " ${boxes[*]} " != *" $question "* ]]; then
      ((${#boxes[@]} > 0)) || repair_ms=$((($(date +%s%N) - start) / 1000000))
      boxes+=("$question")
      sleep 0.3
      import -window root "$shots/looping-chain-repair-box${#boxes[@]}.png"
    fi
    xdotool windowactivate --sync "$question" 2>/dev/null && sleep 0.3 && xdotool key Return
  done
  frame=$(first_window '^cofrix - photos\.cxa')
  [ -n "$frame" ] && [ -z "$(questions)" ] && break
  sleep 0.1
done
[ -n "$frame" ] || fail "the archive did not open after the repair"
open_ms=$((($(date +%s%N) - start) / 1000000))
import -window root "$shots/looping-chain-repair-open.png"
size_after=$(stat -c %s "$archive")
((size_after <= 2 * size_before)) || fail "the repair grew the archive from $size_before to $size_after bytes"
xdotool windowactivate --sync "$frame"
exit_program
"${bench[@]}" check "$archive" --password 'pass word' >"$work/check.txt" 2>&1 || true
grep -q 'f20k.bin: its size of 20000 bytes runs past its chain of 16384 bytes' "$work/check.txt" ||
  fail "the repair did not cut the loop: $(cat "$work/check.txt")"
! grep -q 'loops back' "$work/check.txt" || fail "the chain still loops: $(cat "$work/check.txt")"
grep -q 'kept: \\f20k.bin holds 16384 of its 20000 bytes' "$work/check.txt" ||
  fail "the file's lost tail is not kept: $(cat "$work/check.txt")"
((${#boxes[@]} == 3)) || fail "after Yes the open showed ${#boxes[@]} boxes, not the kept lost clusters' and the thumbnails' two"

# 2. SIGTERM while the repair runs: held at its record, the program ends by itself, writing nothing of it.
cp "$pristine" "$archive"
export COFRIX_TEST_REPAIR_PAUSE_MS=600000
open_to_question signal
answer_yes
# The question is gone and the bar moves: the repair has begun and waits at its record.
no_question() { ! question_up; }
until_ok "the question did not go" no_question
sleep 1
import -window root "$shots/looping-chain-signal-repairing.png"
kill -0 "$program" 2>/dev/null || fail "the program ended before the signal"
start=$(date +%s%N)
kill -TERM "$program"
until=$(wait_deadline)
while waiting "$until" && kill -0 "$program" 2>/dev/null; do sleep 0.02; done
kill -0 "$program" 2>/dev/null && fail "SIGTERM during the repair did not end the program"
signal_ms=$((($(date +%s%N) - start) / 1000000))
status=0
wait "$program" || status=$?
unset COFRIX_TEST_REPAIR_PAUSE_MS
[ "$status" -eq 0 ] || fail "the program ended with status $status after SIGTERM during the repair"
((signal_ms <= 2000)) || fail "SIGTERM during the repair took $signal_ms ms to end the program"
cmp -s <(python3 -c "import sys; d=open(sys.argv[1],'rb').read(); sys.stdout.buffer.write(d[1024:1024+4*4096])" "$archive") \
       <(python3 -c "import sys; d=open(sys.argv[1],'rb').read(); sys.stdout.buffer.write(d[1024:1024+4*4096])" "$pristine") ||
  fail "the stopped repair changed the cluster table"
"${bench[@]}" check "$archive" --password 'pass word' >"$work/check.txt" 2>&1 || true
grep -q "f20k.bin: its chain loops back to cluster $first" "$work/check.txt" ||
  fail "the archive is not as before the repair: $(cat "$work/check.txt")"
"${bench[@]}" list "$archive" --password 'pass word' >"$work/list.txt" 2>&1 || fail "the archive does not open"
grep -q $'^\\\\photo\\.jpg\t' "$work/list.txt" || fail "photo.jpg is gone after SIGTERM during the repair"

echo "repair after Yes: ${repair_ms} ms to the next box, ${open_ms} ms to the open frame (boxes answered); archive $size_before -> $size_after bytes"
echo "SIGTERM during the repair: ${signal_ms} ms to the program's end"
echo "looping chain real run passed"

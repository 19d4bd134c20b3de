#!/usr/bin/env bash
# A session's SIGTERM, SIGHUP and SIGINT end the program at any moment: in the program started as users start it
# and driven by real keys, each signal is sent while the password dialog, a question, a message box, a paste's
# please-wait box or a property sheet is up, while the open restores the details of many photos, and while
# Archive Space moves a large archive's data. The program must end by itself within two seconds of the signal
# (a session manager waits about that long), with status 0 and the archive closed as Exit closes it: its check
# clean and the rename made before the box stored. The restore's end is on the disk when it says so: killed
# then, the next start has nothing to offer. The wait itself ends on the condition, the time is measured from
# the signal to the process's end.
# Needs a display (run under tools/xvfb-test.sh); COFRIX_SHOT_DIR keeps a screenshot of a failure.
#   bash signal_close_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin signal-close-real-run python3
bench=("$build/bench/archive_bench")

# The archive every case starts from: two photos; the paste's cases also hold a file big enough that pasting
# it takes a while (only they copy it, so the other cases do not write 1.5 GB each).
pristine="$work/pristine.cxa"
photo_archive "$pristine" photo='#ff00ff' other='#00ffff'
pristine_big="$work/pristine-big.cxa"
cp "$pristine" "$pristine_big"
truncate -s 1536M "$work/in/big.bin"
"${bench[@]}" add "$pristine_big" "$work/in/big.bin" --password 'pass word' >/dev/null 2>&1 || fail "the big file was not added"
rm -f "$work/in/big.bin"
# Many photos the bench stored without their details: the open offers to restore them, one deposit at a time.
pristine_many="$work/pristine-many.cxa"
mkdir -p "$work/many"
convert -size 1600x1200 plasma:fractal -seed 7 "$work/many/p000.jpg"
for i in $(seq 1 300); do cp "$work/many/p000.jpg" "$work/many/p$(printf %03d "$i").jpg"; done
"${bench[@]}" create "$pristine_many" --password 'pass word' >/dev/null 2>&1 || fail "the many-photo archive was not made"
"${bench[@]}" add "$pristine_many" "$work/many" --password 'pass word' >/dev/null 2>&1 || fail "the photos were not added"
rm -rf "$work/many"
# An archive that names the online-lock service (its header's type byte made "online open"), and a service that
# takes the connection and never answers; it notes each connection the program gives up.
pristine_online="$work/pristine-online.cxa"
cp "$pristine" "$pristine_online"
printf '\x02' | dd of="$pristine_online" bs=1 seek=54 conv=notrunc status=none
python3 -c '
import select, socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
print(s.getsockname()[1], flush=True)
held = [s]
while True:
    for c in select.select(held, [], [])[0]:
        if c is s:
            held.append(s.accept()[0])
        elif not c.recv(4096):
            held.remove(c)
            print("given up", file=sys.stderr, flush=True)
' >"$work/port.txt" 2>>"$work/given-up.txt" &
pids+=($!)
until_ok "the silent service did not start" test -s "$work/port.txt"
printf '[OnlineServices]\nOnlineLockAddress=http://127.0.0.1:%s\n' "$(cat "$work/port.txt")" \
  >>"$XDG_CONFIG_HOME/TALWICK/cofrix.conf"
archive="$work/photos.cxa"

# A click on a thumbnail: the pointer leaves first, since a move with --sync onto the place it stands waits
# for ever (the rename moves the photos under it).
click_photo() {
  xdotool mousemove 800 1190
  sleep 0.2
  click_thumbnail "$1"
}
# The cyan photo, renamed: the change each case expects to find stored.
rename_other() {
  click_photo '#00ffff'
  rename_selected renamed.jpg
}
# A window other than the frame and its title names: the box each case waits for.
box_up() { [ -n "$(windows "$1" | grep -vxF "${frame:-none}")" ]; }

state_password() {
  (cd "$work" && exec "$build/program/cofrix" "$archive" 2>>"$work/stderr.txt") &
  program=$!
  pids+=($program)
  until_ok "no password dialog" box_up '^Password$'
  expect_rename=no
}
state_question() {
  start_program "$archive"
  rename_other
  click_photo '#ff00ff'
  xdotool key Delete
  until_ok "the delete question did not show" question_up
  expect_rename=yes
}
state_message() {
  start_program "$archive"
  rename_other
  # A second rename to a name the folder holds already is refused in a message box.
  click_photo '#ff00ff'
  rename_selected renamed.jpg
  until_ok "the refusal did not show" question_up
  expect_rename=yes
}
state_progress() {
  start_program "$archive"
  rename_other
  # The list's type-ahead selects the big file.
  click_photo '#ff00ff'
  xdotool type --delay 60 big
  sleep 0.5
  xdotool key ctrl+c
  sleep 0.5
  xdotool key ctrl+v
  until_ok "the paste's please-wait box did not show" box_up '^Prompt$'
  expect_rename=yes
}
state_sheet() {
  start_program "$archive"
  rename_other
  click_photo '#ff00ff'
  # Properties from the photo's context menu (its access key O; no name in the list starts with it, should the
  # key come before the menu): once the sheet shows, or again.
  local box w h x y
  box=$(settled_box '#ff00ff') || fail "the photo does not show"
  read -r w h x y <<<"$box"
  for _ in $(seq 5); do
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
    sleep 1
    xdotool key o
    for _ in $(seq 50); do box_up 'photo\.jpg|Properties' && break 2; sleep 0.2; done
  done
  box_up 'photo\.jpg|Properties' || fail "the property sheet did not show"
  expect_rename=yes
}

# The open's restore of the photos' details, under way: Yes to its offer, the signal before it says it is done.
state_restore() {
  launch_program
  give_password
  until_ok "the restore was not offered" question_up
  offer=$(questions)
  xdotool windowactivate --sync "$offer" 2>/dev/null
  sleep 0.3
  xdotool key Return
  until_ok "the offer did not go" offer_gone
  sleep 0.5
  question_up && fail "the restore of 301 photos ended before the signal"
  expect_rename=no
}
offer_gone() { ! questions | grep -qxF "$offer"; }
# Archive Space from the Tool tab's key tips, to a larger size: the please-wait box of the data's move.
state_resize() {
  start_program "$archive"
  rename_other
  xdotool key alt
  sleep 0.4
  xdotool key t
  sleep 0.6
  xdotool key a
  until_ok "the archive space dialog did not show" box_up 'Archive Space'
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 30 '64 GB'
  xdotool key Return
  until_ok "the move's please-wait box did not show" box_up '^Prompt$'
  expect_rename=yes
}
# The open of the online archive waits for the service in its please-wait box, the window live behind it.
state_online() {
  # Each earlier run gave its one connection up as it ended.
  until_ok "an earlier run's connection is still held" given_up "$online_runs"
  launch_program
  until_ok "the service's please-wait box did not show" question_up
  # The box is the request's, not a message after it: the request still waits for the answer.
  given_up "$online_runs" || fail "the request gave up before the signal"
  online_runs=$((online_runs + 1))
  expect_rename=no
}
online_runs=0
given_up() { [ "$(wc -l <"$work/given-up.txt")" -eq "$1" ]; }
launch_program() {
  (cd "$work" && exec "$build/program/cofrix" "$archive" 2>>"$work/stderr.txt") &
  program=$!
  pids+=($program)
}
# Sends SIGNAL to the program and waits for its end: fails unless it ends by itself with status 0 within two
# seconds of the signal. Sets ms to the time it took.
signal_and_wait() {
  local signal=$1 what=$2 start until status=0
  start=$(date +%s%N)
  kill "-$signal" "$program"
  until=$(wait_deadline)
  # Polled every 20 ms: the end is seen at most that late.
  while waiting "$until" && kill -0 "$program" 2>/dev/null; do sleep 0.02; done
  ms=$((($(date +%s%N) - start) / 1000000))
  kill -0 "$program" 2>/dev/null && fail "SIG$signal during the $what did not end the program"
  wait "$program" || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status after SIG$signal during the $what"
  [ "$ms" -le 2000 ] || fail "SIG$signal during the $what took $ms ms to end the program"
}

results=()
for case in password:TERM password:HUP password:INT question:TERM question:HUP question:INT message:TERM \
  message:HUP message:INT progress:TERM progress:HUP progress:INT sheet:TERM sheet:HUP sheet:INT restore:TERM \
  restore:HUP resize:INT resize:TERM online:TERM online:HUP online:INT; do
    state=${case%%:*} signal=${case#*:}
    case $state in
      progress | resize) cp "$pristine_big" "$archive" ;;
      restore) cp "$pristine_many" "$archive" ;;
      online) cp "$pristine_online" "$archive" ;;
      *) cp "$pristine" "$archive" ;;
    esac
    rm -f "$archive-journal"
    frame=""
    "state_$state"
    signal_and_wait "$signal" "$state"
    if [ "$state" = online ]; then
      cmp -s "$archive" "$pristine_online" || fail "the online archive changed after SIG$signal"
      results+=("$state SIG$signal ${ms} ms")
      continue
    fi
    check_clean "$archive"
    "${bench[@]}" list "$archive" --password 'pass word' >"$work/list.txt" 2>&1 || fail "the archive does not open"
    if [ "$expect_rename" = yes ]; then
      grep -q $'^\\\\renamed\\.jpg\t' "$work/list.txt" || fail "the rename before SIG$signal during the $state is lost"
    fi
    if [ "$state" = restore ]; then
      [ "$(grep -c $'^\\\\many\\\\p[0-9]*\\.jpg\t' "$work/list.txt")" -eq 301 ] ||
        fail "photos are gone after SIG$signal during the $state"
    else
      grep -q $'^\\\\photo\\.jpg\t' "$work/list.txt" || fail "photo.jpg is gone after SIG$signal during the $state"
    fi
    results+=("$state SIG$signal ${ms} ms")
done

# Cancel in the service's please-wait box gives the request up and ends the open without a message; the window
# goes on and Exit ends it.
cp "$pristine_online" "$archive"
state_online
wait_box=$(questions)
import -window root "${COFRIX_SHOT_DIR:-$work}/signal-close-online-wait.png"
xdotool windowactivate --sync "$wait_box" 2>/dev/null
sleep 0.3
xdotool key Return
until_ok "Cancel did not give the request up" given_up "$online_runs"
box_gone() { ! questions | grep -qxF "$wait_box"; }
until_ok "the please-wait box stayed after its Cancel" box_gone
sleep 1
question_up && fail "a message followed the Cancel"
frame=$(first_window '^cofrix - $')
[ -n "$frame" ] || fail "the frame did not stay after the Cancel"
exit_program
results+=("online: Cancel gives the request up, no message")

# The restore's end is on the disk when it is said: SIGKILL as its count shows, and the next start opens the
# archive without offering anything.
cp "$pristine" "$archive"
rm -f "$archive-journal"
launch_program
give_password
until_ok "the restore was not offered" question_up
offer=$(questions)
xdotool windowactivate --sync "$offer" 2>/dev/null
sleep 0.3
xdotool key Return
said() { questions | grep -qvxF "$offer"; }
until_ok "the restore did not say it was done" said
kill -KILL "$program"
wait "$program" || true
check_clean "$archive"
launch_program
give_password
opened() { [ -n "$(first_window '^cofrix - photos\.cxa')" ] || question_up; }
until_ok "the archive did not open after the kill" opened
question_up && fail "after the restore said it was done, the next start offered it again"
frame=$(first_window '^cofrix - photos\.cxa')
exit_program
results+=("restore said, then SIGKILL: the next start offers nothing")
printf '%s\n' "${results[@]}"
echo "signal close real run passed"

#!/usr/bin/env bash
# A session's SIGTERM, SIGHUP and SIGINT end the program at any moment: in the program started as users start it
# and driven by real keys, each signal is sent while the password dialog, a question, a message box, a paste's
# please-wait box or a property sheet is up. The program must end by itself with status 0 and the archive
# closed as Exit closes it: its check clean and the rename made before the box stored. The time from the signal
# to the end is printed (a session manager waits about two seconds); the wait itself ends on the condition.
# Needs a display (run under tools/xvfb-test.sh); COFRIX_SHOT_DIR keeps a screenshot of a failure.
#   bash signal_close_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin signal-close-real-run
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

results=()
for state in password question message progress sheet; do
  for signal in TERM HUP INT; do
    if [ "$state" = progress ]; then cp "$pristine_big" "$archive"; else cp "$pristine" "$archive"; fi
    rm -f "$archive-journal"
    frame=""
    "state_$state"
    start=$(date +%s%N)
    kill "-$signal" "$program"
    until=$(wait_deadline)
    while waiting "$until" && kill -0 "$program" 2>/dev/null; do sleep 0.05; done
    kill -0 "$program" 2>/dev/null && fail "SIG$signal during the $state did not end the program"
    ms=$((($(date +%s%N) - start) / 1000000))
    status=0
    wait "$program" || status=$?
    [ "$status" -eq 0 ] || fail "the program ended with status $status after SIG$signal during the $state"
    check_clean "$archive"
    "${bench[@]}" list "$archive" --password 'pass word' >"$work/list.txt" 2>&1 || fail "the archive does not open"
    if [ "$expect_rename" = yes ]; then
      grep -q $'^\\\\renamed\\.jpg\t' "$work/list.txt" || fail "the rename before SIG$signal during the $state is lost"
    fi
    grep -q $'^\\\\photo\\.jpg\t' "$work/list.txt" || fail "photo.jpg is gone after SIG$signal during the $state"
    results+=("$state SIG$signal ${ms} ms")
  done
done
printf '%s\n' "${results[@]}"
echo "signal close real run passed"

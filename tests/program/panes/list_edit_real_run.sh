#!/usr/bin/env bash
# The deposit list in the program as a user runs it, with real keys and clicks: type-ahead of a name that holds
# a space picks that deposit for F2, and a name typed into the F2 box is kept when a ribbon button is clicked
# (Select All on the Home tab) instead of Enter. Needs a display (run under tools/xvfb-test.sh).
#   bash list_edit_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin list-edit-real-run

archive="$work/photos.cxa"
photo_archive "$archive" "photo 7=#ff00ff" "photo 8=#00ffff"
start_program "$archive"

# The left edge of the thumbnail of this colour once it stays where it is.
left_of() {
  local box w h x y
  box=$(settled_box "$1") || fail "no thumbnail of colour $1 that stays where it is"
  read -r w h x y <<<"$box"
  echo "$x"
}
# Waits until the thumbnail of the first colour stands left of the second's: the list is sorted by name, so a
# rename shows as a move.
until_left_of() {
  local until
  until=$(wait_deadline)
  while waiting "$until"; do
    [ "$(left_of "$1")" -lt "$(left_of "$2")" ] && return 0
    sleep 0.2
  done
  fail "$3"
}

# "photo 7.jpg" selected, then "photo 8" typed: type-ahead moves to "photo 8.jpg", which F2 renames.
click_thumbnail '#ff00ff'
xdotool type --delay 60 'photo 8'
sleep 0.3
xdotool key F2
sleep 0.6
xdotool type --delay 30 'found.jpg'
xdotool key Return
until_left_of '#00ffff' '#ff00ff' "type-ahead of \"photo 8\" did not pick photo 8.jpg for the rename"

# "photo 7.jpg" renamed in its box, ended by a click on Select All (the frame fills the screen from 0,0).
click_thumbnail '#ff00ff'
xdotool key F2
sleep 0.6
xdotool type --delay 30 'clicked.jpg'
click_at 145 91
until_left_of '#ff00ff' '#00ffff' "a click on the ribbon did not end the name edit with the typed name"

exit_program
"$build/bench/archive_bench" list "$archive" --password 'pass word' >"$work/list.txt" 2>&1 || fail "list: $(cat "$work/list.txt")"
for name in clicked.jpg found.jpg; do grep -q "$name" "$work/list.txt" || fail "$name is not in the archive: $(cat "$work/list.txt")"; done
! grep -q 'photo [78]' "$work/list.txt" || fail "a photo kept its old name: $(cat "$work/list.txt")"
echo "list edit real run passed"

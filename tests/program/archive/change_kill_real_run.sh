#!/usr/bin/env bash
# Changes made in the window survive a kill: in the program started as users start it, a deposit renamed with F2,
# copied and pasted with Ctrl+C and Ctrl+V, and a photo's XMP title typed into the properties pane, all with real
# keys and clicks; once a copy of the archive file shows all three (the program writes them within seconds, so
# the wait is generous and ends on the condition), kill -9. The reopened archive holds all three and its check
# is clean. Then the program again, a rename, and SIGTERM: the program ends by itself, as Exit ends it, with the
# rename stored.
# Needs a display (run under tools/xvfb-test.sh); COFRIX_SHOT_DIR keeps a screenshot of a failure.
#   bash change_kill_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin change-kill-real-run

archive="$work/photos.cxa"
photo_archive "$archive" photo='#ff00ff' other='#00ffff'
bench=("$build/bench/archive_bench")

# The archive file at FROM holds the rename, the paste and the XMP title of photo.jpg's sidecar; INTO is a
# folder for what that takes.
holds_all_three() {
  local from=$1 into=$2
  "${bench[@]}" list "$from" --password 'pass word' >"$into/list.txt" 2>/dev/null || return 1
  grep -q $'^\\\\renamed\\.jpg\t' "$into/list.txt" && grep -q $'^\\\\Copy renamed\\.jpg\t' "$into/list.txt" &&
    ! grep -q $'^\\\\other\\.jpg\t' "$into/list.txt" || return 1
  "${bench[@]}" extract "$from" "$into/out" --password 'pass word' >/dev/null 2>&1 || return 1
  [ -e "$into/out/photo.xmp" ] || return 1
  [ "$("$build/bench/picture_properties" "$into/out/photo.jpg" "$into/out/photo.xmp" |
       awk -F'\t' '$1 == "XMP" && $3 == "Title" { print $4 }')" = "Tower Bridge" ]
}

start_program "$archive"
click_thumbnail '#00ffff'
rename_selected renamed.jpg
xdotool key ctrl+c
sleep 0.3
xdotool key ctrl+v
# The paste has ended once both cyan thumbnails show.
pasted() {
  local w h x y box
  screen
  box=$(find_colour '#00ffff' 1600x1200+0+0) || return 1
  read -r w h x y <<<"$box"
  [ "$w" -gt $((2 * h)) ]
}
until_ok "the paste did not end" pasted
click_thumbnail '#ff00ff'
find_active_tab
for tab in exif gps iptc xmp; do next_tab; done
edit_first_row xdotool type --delay 30 'Tower Bridge'
# A copy of the archive file (the program holds the file itself) is looked at until it shows everything: never
# when nothing is written before the close.
snapshot_holds_all_three() {
  rm -rf "$work/snapshot"
  mkdir "$work/snapshot"
  cp "$archive" "$work/snapshot/a.cxa" || return 1
  [ ! -e "$archive-journal" ] || cp "$archive-journal" "$work/snapshot/a.cxa-journal" || return 1
  holds_all_three "$work/snapshot/a.cxa" "$work/snapshot"
}
until=$(wait_deadline)
while waiting "$until"; do snapshot_holds_all_three && break; sleep 0.5; done
snapshot_holds_all_three || fail "the changes did not reach the archive file while the program ran"
kill -9 "$program"
wait "$program" 2>/dev/null || true
mkdir "$work/after-kill"
holds_all_three "$archive" "$work/after-kill" || fail "the archive opened after the kill lacks a change"
check_clean "$archive"

# SIGTERM (a logout, a shutdown) ends the program as Exit does: no question, a status of 0, the rename stored.
start_program "$archive"
click_thumbnail '#ff00ff'
rename_selected final.jpg
kill -TERM "$program"
until=$(wait_deadline)
while waiting "$until"; do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "SIGTERM did not end the program"
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status after SIGTERM"
"${bench[@]}" list "$archive" --password 'pass word' >"$work/list.txt" 2>&1 || fail "the archive does not open after SIGTERM"
grep -q $'^\\\\final\\.jpg\t' "$work/list.txt" || fail "the rename before SIGTERM is lost: $(cat "$work/list.txt")"
echo "change kill real run passed"

#!/usr/bin/env bash
# Add Folder of 48 files of 3 MB into an archive on a 64 MiB tmpfs, chosen in the desktop's folder chooser with
# real clicks: the summary of what was not kept fits the screen, its list scrolled and its OK in reach (Return
# takes it), and the archive, closed by Exit, checks clean.
# Needs a display (run under tools/xvfb-test.sh) and the right to mount in a namespace of its own (root, or
# unprivileged user namespaces).
#   bash full_disk_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin full-disk-real-run unshare
media="$work/media"
mkdir -p "$media" "$work/album"
for i in $(seq -w 1 48); do head -c 3145728 /dev/urandom >"$work/album/f$i"; done
archive="$media/photos.cxa"
# The program and its archive on a tmpfs of a mount namespace of their own; the archive is listed and checked
# there after the program's end, before the tmpfs goes with the namespace.
cat >"$work/run.sh" <<EOS
mount -t tmpfs -o size=64m tmpfs "$media" || exit 99
"$build/bench/archive_bench" create "$archive" --password 'pass word' >/dev/null 2>&1 || exit 98
(cd "$work" && "$build/program/cofrix" "$archive") || exit 97
"$build/bench/archive_bench" check "$archive" --password 'pass word' >"$work/check.txt" 2>&1 || exit 96
"$build/bench/archive_bench" list "$archive" --password 'pass word' >"$work/list.txt" 2>&1 || exit 95
EOS
namespace=(unshare -m)
[ "$(id -u)" -eq 0 ] || namespace=(unshare -rm)
"${namespace[@]}" sh "$work/run.sh" 2>>"$work/stderr.txt" &
program=$!
pids+=($program)
open_with_password
xdotool windowmove --sync "$frame" 0 0
xdotool windowsize --sync "$frame" 1600 1180
# Add Folder from the Tool tab's key tips; the chooser's side bar names the program's working folder ($work),
# whose first folder is the album.
xdotool key alt
sleep 0.4
xdotool key t
sleep 0.6
xdotool key o
until_ok "the folder chooser did not show" first_window '^Select files added to archive$'
# Each click again a while later until what it does shows on the screen: the working folder in the side bar
# (Open, greyed in the recent files, turns dark), the album (the list's first row, taken once the folder was
# read), then Open until the chooser is gone.
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | tail -1; }
next_click=0
click_until() {
  local x=$1 y=$2
  shift 2
  "$@" && return 0
  ((SECONDS >= next_click)) || return 1
  xdotool mousemove "$x" "$y" click 1
  next_click=$((SECONDS + 3))
  return 1
}
# The darkest grey of the screen's area "WxH+X+Y", 0 to 1.
darkest() { import -window root -crop "$1" -colorspace Gray -format '%[fx:minima]' info: 2>/dev/null; }
open_between() { awk -v v="$(darkest 70x20+1265+1007)" -v low="$1" -v high="$2" 'BEGIN { exit !(v != "" && v >= low && v < high) }'; }
open_greyed() { open_between 0.5 0.7; }
folder_shown() { open_between 0 0.4; }
album_taken() { [ "$(pixel 800 302)" = "#3584E4" ]; }
chooser_gone() { [ -z "$(first_window '^Select files added to archive$')" ]; }
until_ok "the chooser did not show the recent files with Open greyed" open_greyed
until_ok "the chooser did not show the working folder" click_until 365 354 folder_shown
next_click=0
until_ok "the chooser did not take the album" click_until 640 300 album_taken
next_click=0
until_ok "Open did not end the chooser" click_until 1300 1017 chooser_gone
until_ok "no summary after the import" question_up
box=$(questions | head -1)
sleep 1
eval "$(xdotool getwindowgeometry --shell "$box")"
[ "$HEIGHT" -le 1100 ] && [ $((Y + HEIGHT)) -le 1200 ] ||
  fail "the summary is ${HEIGHT} px tall at ${Y}: it does not fit the 1200 px screen"
shot=${COFRIX_SHOT_DIR:-$work}/full-disk-summary.png
import -window root "$shot"
xdotool windowactivate --sync "$box" 2>/dev/null
sleep 0.3
xdotool key Return
gone() { ! questions | grep -qxF "$box"; }
until_ok "Return did not close the summary" gone
# Exit; the close says once more that the last changes could not be saved (OK to it).
file_menu x
until=$(wait_deadline)
while waiting "$until" && kill -0 "$program" 2>/dev/null; do
  for question in $(questions); do xdotool windowactivate --sync "$question" 2>/dev/null && sleep 0.3 && xdotool key Return; done
  sleep 0.2
done
kill -0 "$program" 2>/dev/null && fail "Exit did not end the program"
wait "$program" || fail "the run ended with status $?"
grep -q '^check:' "$work/check.txt" && ! grep -qv '^check:' "$work/check.txt" || fail "check: $(cat "$work/check.txt")"
echo "the summary: ${HEIGHT} px tall at ${Y}; kept of the album: $(grep -c $'^\\\\album\\\\f' "$work/list.txt" || true)"
echo "full disk real run passed"

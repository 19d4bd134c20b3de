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
sleep 1.5
xdotool mousemove 365 354 click 1
sleep 1.5
xdotool mousemove 640 300 click 1
sleep 1
xdotool mousemove 1300 1017 click 1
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

#!/usr/bin/env bash
# The main frame of the program as a user starts, moves, resizes, maximises and closes it under openbox: no
# start and no close writes a toolkit warning, the first start is centred at its full size, and every later
# start puts the frame where the user left it, maximised or not, with the rectangle it had before maximising.
# Last, two pictures of an archive opened side by side by double clicks write no toolkit warning either.
# Needs a display (run under tools/xvfb-test.sh).
#   bash frame_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin frame-real-run xwininfo

program="" frame="" run=0
# The frame's outer rectangle as the window manager placed it: "X Y W H".
geometry() { outer_rect "$frame"; }
maximized() { xprop -id "$frame" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
# The same geometry twice in a row: the window manager and the program are done with it.
settled() {
  local before after
  before=$(geometry)
  sleep 0.3
  after=$(geometry)
  [ "$before" = "$after" ] && echo "$after"
}
wait_settled() {
  local now until
  until=$(wait_deadline)
  while waiting "$until"; do now=$(settled) && { echo "$now"; return 0; }; done
  fail "the frame keeps moving"
}
start() {
  run=$((run + 1))
  "$build/program/cofrix" 2>"$work/stderr-$run.txt" &
  program=$!
  pids+=($program)
  frame=$(timeout "$wait_limit" xdotool search --sync --onlyvisible --pid "$program" --name '^cofrix - ') || fail "no frame"
  frame=${frame%%$'\n'*}
  wait_settled >/dev/null
}
# Closes the frame as its close button does (the window manager's Alt+F4) and checks what the run wrote.
close() {
  xdotool windowactivate --sync "$frame"
  xdotool key alt+F4
  local until
  until=$(wait_deadline)
  while waiting "$until"; do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program" 2>/dev/null && fail "closing the frame did not end the program"
  wait "$program" || fail "the program ended with status $?"
  if grep -E '(Gtk|Gdk|GLib|GLib-GObject)-(CRITICAL|WARNING)' "$work/stderr-$run.txt" >&2; then
    fail "run $run wrote the toolkit warnings above"
  fi
}
near() { [ $(($1 - $2)) -le "$3" ] && [ $(($2 - $1)) -le "$3" ]; }
same_rect() {
  local a b
  read -r -a a <<<"$1"
  read -r -a b <<<"$2"
  for i in 0 1 2 3; do near "${a[$i]}" "${b[$i]}" 2 || return 1; done
}
# A drag with the left button held, each step after the one before was handled.
drag() {
  xdotool mousemove --sync "$1" "$2" sleep 0.2 mousedown 1 sleep 0.2
  xdotool mousemove --sync $(($1 + ($3 - $1) / 2)) $(($2 + ($4 - $2) / 2)) sleep 0.2
  xdotool mousemove --sync "$3" "$4" sleep 0.2 mouseup 1
}
# A point on the title bar, away from its buttons.
title_point() {
  local x y w h
  read -r x y w h <<<"$(geometry)"
  echo "$((x + w / 3)) $((y + 8))"
}

# The first start: the full first-start size, centred on the 1600 x 1200 screen.
start
read -r x y w h <<<"$(geometry)"
[ "$w" -eq 1400 ] && [ "$h" -eq 900 ] || fail "the first start is $w x $h"
near "$x" 100 2 && near "$y" 150 2 || fail "the first start stands at $x,$y, not centred"
maximized && fail "the first start is maximised"

# Moved by its title bar and made smaller by its lower right corner.
read -r tx ty <<<"$(title_point)"
drag "$tx" "$ty" $((tx - 60)) $((ty - 90))
read -r x y w h <<<"$(wait_settled)"
near "$x" 40 3 && near "$y" 60 3 || fail "the drag left the frame at $x,$y"
drag $((x + w - 3)) $((y + h - 2)) $((x + w - 203)) $((y + h - 152))
moved=$(wait_settled)
read -r x y w h <<<"$moved"
near "$w" 1200 10 && near "$h" 750 10 || fail "the resize left the frame at $w x $h"
close

start
same_rect "$(geometry)" "$moved" || fail "the frame came back at $(geometry), not at $moved"
maximized && fail "the frame came back maximised"

# Maximised by a double click on its title bar: maximised at the next start, and back to its own rectangle
# when the user restores it.
read -r tx ty <<<"$(title_point)"
xdotool mousemove --sync "$tx" "$ty" sleep 0.2 click --repeat 2 --delay 80 1
until_ok "the double click did not maximise the frame" maximized
wait_settled >/dev/null
close

start
# Shown first at its own rectangle, which the window manager keeps for the restore, then maximised.
until_ok "the frame came back unmaximised" maximized
wait_settled >/dev/null
read -r tx ty <<<"$(title_point)"
xdotool mousemove --sync "$tx" "$ty" sleep 0.2 click --repeat 2 --delay 80 1
until=$(wait_deadline)
while waiting "$until"; do maximized || break; sleep 0.1; done
maximized && fail "the double click did not restore the frame"
same_rect "$(wait_settled)" "$moved" || fail "the restored frame is at $(geometry), not at $moved"
close

# Two pictures opened by double clicks on their thumbnails, the second beside the first (a picture tab was once
# realised as a top-level window, and the toolkit warned at each picture after the first).
mkdir "$work/in"
convert -size 320x240 xc:'#ff00ff' "$work/in/a.png"
convert -size 320x240 xc:'#00ffff' "$work/in/b.png"
archive="$work/photos.cxa"
"$build/bench/archive_bench" create "$archive" --password 'pass word' >/dev/null 2>&1
"$build/bench/archive_bench" add "$archive" "$work/in/a.png" "$work/in/b.png" --password 'pass word' >/dev/null 2>&1
# The thumbnail of this colour, double clicked once it stays where it is, until the picture shows in its tab, far
# larger.
open_picture() {
  local box="" w h x y until again
  # A machine loaded enough can deliver the two clicks too far apart for a double click: the user clicks again
  # after a while, until the wait limit.
  until=$(wait_deadline)
  while waiting "$until"; do
    box=$(settled_box "$1") || fail "no thumbnail of colour $1 that stays where it is"
    read -r w h x y <<<"$box"
    # A picture that came late after the last double click.
    [ "$w" -ge 200 ] && return 0
    xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) sleep 0.1 click --repeat 2 --delay 80 1
    again=$((SECONDS + 15))
    while waiting "$again"; do
      sleep 0.2
      screen
      box=$(find_colour "$1" 1600x1200+0+0) && read -r w h x y <<<"$box" && [ "$w" -ge 200 ] && return 0
    done
  done
  fail "double clicks on the thumbnail of colour $1 opened no picture (last seen at ${box:-nowhere})"
}
run=$((run + 1))
program_stderr="$work/stderr-$run.txt" start_program "$archive"
open_picture '#ff00ff'
open_picture '#00ffff'
close
echo "frame real run passed"

#!/usr/bin/env bash
# The boxes of the start-up stand centred over the main frame under openbox, not at the screen's corner: the
# program is started as `cofrix ARCHIVE.cxa` with copies an ended run left behind, so it first offers them and
# then asks for the archive's password. Each start is checked: at the first start's place, at a kept place and
# maximised.
# Needs a display (run under tools/xvfb-test.sh); COFRIX_SHOT_DIR keeps a screenshot of each box.
#   bash startup_boxes_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin startup-boxes-real-run

archive="$work/photos.cxa"
photo_archive "$archive" photo='#ff00ff'
# The copies of an ended run, where the program looks for them; answered with Cancel, they stay for the next start.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR/kotmp-ended1"
echo "an edit an ended run left behind" >"$XDG_RUNTIME_DIR/kotmp-ended1/kotmp1.tmp.txt"
touch "$XDG_RUNTIME_DIR/kotmp-ended1/.lock"

# A window's rectangle "X Y W H" on the screen, without the decorations.
rect() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}
# The rectangle once two reads in a row agree: the window manager is done placing it.
settled_rect() {
  local before after until
  until=$(wait_deadline)
  while waiting "$until"; do
    before=$(rect "$1") || before=""
    sleep 0.3
    after=$(rect "$1") || after=""
    [ -n "$after" ] && [ "$before" = "$after" ] && echo "$after" && return 0
  done
  fail "the window $1 keeps moving"
}
# The box's centre within 40 pixels of the frame's centre, both as they settled.
centred_over_frame() {
  local what=$1 box=$2 frame_rect box_rect fx fy fw fh bx by bw bh dx dy
  frame_rect=$(settled_rect "$frame")
  box_rect=$(settled_rect "$box")
  [ -n "${COFRIX_SHOT_DIR:-}" ] && import -window root "$COFRIX_SHOT_DIR/$run_name-$case-$what.png"
  read -r fx fy fw fh <<<"$frame_rect"
  read -r bx by bw bh <<<"$box_rect"
  dx=$((bx + bw / 2 - fx - fw / 2)) dy=$((by + bh / 2 - fy - fh / 2))
  [ "${dx#-}" -le 40 ] && [ "${dy#-}" -le 40 ] ||
    fail "$case start: the $what at $box_rect is not centred over the frame at $frame_rect"
}
# The one box of each kind, once it is up.
offer() { questions; }
password_dialog() { windows '^Password$' | grep -vxF "$frame"; }
one_box() {
  local boxes
  boxes=$("$1")
  [ -n "$boxes" ] && [ "$(wc -l <<<"$boxes")" -eq 1 ]
}

# Each case: the settings' frame placement, as the last run left it.
for case in first kept maximised; do
  printf '[Options]\nUILanguage=English\n' >"$XDG_CONFIG_HOME/TALWICK/cofrix.conf"
  case $case in
  kept) printf '[Workspace]\nMainWindowLeft=420\nMainWindowTop=260\nMainWindowWidth=1000\nMainWindowHeight=760\n' ;;
  maximised) printf '[Workspace]\nMainWindowLeft=420\nMainWindowTop=260\nMainWindowWidth=1000\nMainWindowHeight=760\nMainWindowMaximized=1\n' ;;
  esac >>"$XDG_CONFIG_HOME/TALWICK/cofrix.conf"
  (cd "$work" && exec "$build/program/cofrix" "$archive") &
  program=$!
  pids+=($program)
  until_ok "$case start: no offer of the copies left behind" one_box offer
  frame=$(first_window '^cofrix - ')
  [ -n "$frame" ] || fail "$case start: no frame beside the offer"
  centred_over_frame offer "$(offer)"
  xdotool windowactivate --sync "$(offer)"
  xdotool key Escape
  until_ok "$case start: no password dialog" one_box password_dialog
  centred_over_frame "password dialog" "$(password_dialog)"
  # SIGTERM ends the run with the question unanswered, as a session's logout does.
  kill "$program"
  wait "$program" || fail "$case start: the program ended with status $?"
done
echo "startup boxes real run passed"

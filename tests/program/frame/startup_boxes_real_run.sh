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
  centred_over_frame "$case start: the offer" "$(offer)"
  xdotool windowactivate --sync "$(offer)"
  xdotool key Escape
  until_ok "$case start: no password dialog" one_box password_dialog
  centred_over_frame "$case start: the password dialog" "$(password_dialog)"
  # SIGTERM ends the run with the question unanswered, as a session's logout does.
  kill "$program"
  wait "$program" || fail "$case start: the program ended with status $?"
done
echo "startup boxes real run passed"

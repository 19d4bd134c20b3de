#!/usr/bin/env bash
# Help as a user asks for it: F1 in the frame, then the Help tab's Help Topics through the key tips (Alt, L, H),
# each opening the help viewer on the guide's first page, from the book in the build's data folder. With
# COFRIX_SHOT_DIR set, the viewer's screenshot is kept there as help-f1.png.
# Needs a display (run under tools/xvfb-test.sh).
#   bash help_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin help-real-run

[ -f "$build/data/cofrix.htb" ] || fail "no help book in $build/data"
"$build/program/cofrix" 2>"$work/stderr.txt" &
program=$!
pids+=($program)
frame=$(timeout "$wait_limit" xdotool search --sync --onlyvisible --pid "$program" --name '^cofrix - ') || fail "no frame"
frame=${frame%%$'\n'*}
first_page='^Help: Welcome to cofrix$'

# Conditions for until_ok, which runs them again at every poll.
activate_window() { xdotool windowactivate --sync "$1" && [ "$(xdotool getactivewindow)" = "$1" ]; }
viewer_gone() { [ -z "$(windows "$first_page")" ]; }

# Gives the frame the keyboard, sends the keys, and waits for the viewer on the first page; no box may say
# that the book cannot be shown. A busy program can take a key before its key tips are up, so a user who sees
# nothing after a while presses Escape and the keys again, until the wait limit.
help_opens() {
  local viewer="" until again
  until=$(wait_deadline)
  while [ -z "$viewer" ] && waiting "$until"; do
    until_ok "the frame did not take the focus" activate_window "$frame"
    for key in "$@"; do xdotool key "$key"; sleep 0.3; done
    again=$((SECONDS + wait_limit / 8))
    while waiting "$again" && waiting "$until"; do
      question_up && fail "a box came instead of the help viewer after $*"
      viewer=$(first_window "$first_page")
      [ -n "$viewer" ] && break
      sleep 0.2
    done
    [ -n "$viewer" ] || xdotool key Escape Escape Escape
  done
  [ -n "$viewer" ] || fail "$* did not open the guide's first page"
  echo "$viewer"
}
# Closes the viewer as its close button does (the window manager's Alt+F4): xdotool's windowclose would destroy
# the window under the toolkit's feet.
close_viewer() {
  until_ok "the help viewer did not take the focus" activate_window "$1"
  xdotool key alt+F4
  until_ok "the help viewer did not close" viewer_gone
}

viewer=$(help_opens F1)
if [ -n "${COFRIX_SHOT_DIR:-}" ]; then
  sleep 1
  import -window root "$COFRIX_SHOT_DIR/help-f1.png"
fi
close_viewer "$viewer"
viewer=$(help_opens alt l h)
close_viewer "$viewer"
kill -0 "$program" || fail "the program ended"
echo "help real run passed"

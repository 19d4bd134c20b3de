#!/usr/bin/env bash
# The ribbon's buttons as a user clicks them, in English and in German: each opens the window its label names
# (Options among them, on the Tool tab), and Escape closes it again. The frame fills the 1600 x 1200 screen at
# its top left, so a tab and a button stand at the same place at every run.
# Needs a display (run under tools/xvfb-test.sh).
#   bash ribbon_buttons_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin ribbon-buttons-real-run

# language | tab x y | button x y | the window's title | what the button is
cases=(
  "English|88 64|318 110|^Open$|Home: Open Archive"
  "English|88 64|315 90|^Create New Archive$|Home: New Archive"
  "English|273 64|349 118|^Options$|Tool: Options"
  "English|495 64|60 131|^About cofrix$|Help: About"
  "Germany|337 64|498 120|^Optionen$|Extras: Optionen"
)

language=""
start_in() {
  [ -n "$program" ] && { kill "$program"; wait "$program" 2>/dev/null || true; }
  printf '[Options]\nUILanguage=%s\n' "$1" >"$XDG_CONFIG_HOME/TALWICK/cofrix.conf"
  "$build/program/cofrix" 2>>"$work/stderr.txt" &
  program=$!
  pids+=($program)
  frame=$(timeout "$wait_limit" xdotool search --sync --onlyvisible --pid "$program" --name '^cofrix - ') || fail "no frame in $1"
  frame=${frame%%$'\n'*}
  xdotool windowmove --sync "$frame" 0 0
  xdotool windowsize --sync "$frame" 1600 1180
  language=$1
}
program=""
for entry in "${cases[@]}"; do
  IFS='|' read -r lang tab button title what <<<"$entry"
  [ "$lang" = "$language" ] || start_in "$lang"
  read -r tx ty <<<"$tab"
  read -r bx by <<<"$button"
  # The frame settles after it is moved and sized: the tab is clicked again until the click on the button opens
  # the window (a click on a tab that is active already does nothing).
  opened=""
  until=$(wait_deadline)
  while waiting "$until"; do
    xdotool windowactivate --sync "$frame" 2>/dev/null || true
    click_at "$tx" "$ty"
    sleep 0.5
    click_at "$bx" "$by"
    again=$((SECONDS + 10))
    while waiting "$again"; do
      opened=$(first_window "$title")
      [ -n "$opened" ] && break 2
      sleep 0.2
    done
  done
  [ -n "$opened" ] || fail "$what opened no window named $title"
  until=$(wait_deadline)
  while waiting "$until" && [ -n "$(first_window "$title")" ]; do
    xdotool windowactivate --sync "$(first_window "$title")" 2>/dev/null && xdotool key Escape
    sleep 0.5
  done
  [ -z "$(first_window "$title")" ] || fail "Escape did not close $what"
  echo "ok: $what"
done

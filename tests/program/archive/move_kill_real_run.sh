#!/usr/bin/env bash
# A deposit moved between two running programs is never lost when the one it went to is killed: a photo cut with
# Ctrl+X in one program and pasted with Ctrl+V into another, real keys and clicks in both; once the source has
# removed its photo (it does so only after the other program reported the move), kill -9 of the receiver, then
# Exit of the source. The photo is then whole in one of the two archive files, and both check clean.
# Needs a display (run under tools/xvfb-test.sh); COFRIX_SHOT_DIR keeps a screenshot of a failure.
#   bash move_kill_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin move-kill-real-run

photo_archive "$work/source.cxa" photo='#ff00ff'
photo_archive "$work/target.cxa" cyan='#00ffff'
bench=("$build/bench/archive_bench")

raise() {
  xdotool windowactivate --sync "$1"
  sleep 0.5
}
start_program "$work/source.cxa" '^cofrix - source\.cxa'
source_program=$program source_frame=$frame
start_program "$work/target.cxa" '^cofrix - target\.cxa'
target_program=$program target_frame=$frame

raise "$source_frame"
click_thumbnail '#ff00ff'
xdotool key ctrl+x
sleep 0.3
raise "$target_frame"
click_thumbnail '#00ffff'
xdotool key ctrl+v
shows() {
  screen
  find_colour "$1" 1600x1200+0+0 >/dev/null
}
until_ok "the paste did not show the photo" shows '#ff00ff'
# The source removes its photo once the move is reported.
removed() {
  raise "$source_frame"
  ! shows '#ff00ff'
}
until_ok "the source kept the photo" removed
kill -9 "$target_program"
wait "$target_program" 2>/dev/null || true
program=$source_program frame=$source_frame
exit_program

found=0
for name in source target; do
  check_clean "$work/$name.cxa"
  rm -rf "$work/out"
  "${bench[@]}" extract "$work/$name.cxa" "$work/out" --password 'pass word' >/dev/null 2>&1 || fail "$name cannot be extracted"
  if [ -e "$work/out/photo.jpg" ]; then
    cmp -s "$work/out/photo.jpg" "$work/in/photo.jpg" || fail "the photo in $name differs"
    found=$((found + 1))
  fi
done
[ "$found" -ge 1 ] || fail "the moved photo is in neither archive"
echo "move kill real run passed"

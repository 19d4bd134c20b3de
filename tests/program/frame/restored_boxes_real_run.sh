#!/usr/bin/env bash
# The boxes raised on a return to the frame stand centred over it under openbox, not at the screen's corner: a
# text deposit is opened in its external program (a stand-in that only notes the copy it got) and the frame is
# minimised; the copy changes, and the frame restored from minimised asks whether to write it back. Then a box
# raised by a key right after a restore from minimised.
# Needs a display (run under tools/xvfb-test.sh); COFRIX_SHOT_DIR keeps a screenshot of each box.
#   bash restored_boxes_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin restored-boxes-real-run xwininfo xmessage
bench=("$build/bench/archive_bench")

# The desktop's program for text: a stand-in that notes the copy it was given, as an editor that opened it.
export XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_DATA_HOME/applications" "$work/bin"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
cat >"$work/bin/editor" <<END
#!/bin/sh
echo "\$1" >>"$work/opened.txt"
END
chmod +x "$work/bin/editor"
printf '[Desktop Entry]\nType=Application\nName=Stand-in editor\nExec=%s %%f\nMimeType=text/plain;\n' \
  "$work/bin/editor" >"$XDG_DATA_HOME/applications/stand-in-editor.desktop"
printf '[Default Applications]\ntext/plain=stand-in-editor.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

archive="$work/photos.cxa"
photo_archive "$archive" photo='#ff00ff'
echo "the text as the archive held it" >"$work/in/note.txt"
"${bench[@]}" add "$archive" "$work/in/note.txt" --password 'pass word' >/dev/null 2>&1 || fail "note.txt was not added"

start_program "$archive"
open_note_in_its_program
# A frame away from the screen's centre and corners, so a box centred on the screen or at a corner shows.
xdotool windowsize --sync "$frame" 1000 700
xdotool windowmove --sync "$frame" 60 80

# The one box up, once there is exactly one.
one_question() {
  local boxes
  boxes=$(questions)
  [ -n "$boxes" ] && [ "$(wc -l <<<"$boxes")" -eq 1 ] && echo "$boxes"
}
no_question() { [ -z "$(questions)" ]; }
frame_unmapped() { xwininfo -id "$frame" | grep -q 'Map State: IsUnMapped'; }
frame_viewable() { xwininfo -id "$frame" | grep -q 'Map State: IsViewable'; }
minimise() {
  xdotool windowminimize "$frame"
  until_ok "the frame was not minimised" frame_unmapped
}
# Restores the frame as a task bar's click does: the window manager maps it and gives it the focus.
restore() {
  xdotool windowactivate "$frame" 2>/dev/null || true
  until_ok "the frame was not restored" frame_viewable
}

# The other program, where the user changes the copy while the frame is minimised.
xmessage -title other-program "another program" &
pids+=($!)
other_up() { [ -n "$(windows '^other-program$')" ]; }
until_ok "the other program's window did not show" other_up
other=$(first_window '^other-program$')
xdotool windowactivate --sync "$frame"

# A return from minimised by way of the other program, once the question is up. The program learns that it lost
# the focus only once its loop runs: a busy machine may give it no turn between the other program's focus and
# the return, and a return to a program that never lost the focus asks nothing. The round then goes again.
return_asks() {
  question_up && return 0
  minimise
  xdotool windowactivate --sync "$other"
  restore
  local again=$((SECONDS + wait_limit / 8))
  while waiting "$again"; do
    question_up && return 0
    sleep 0.2
  done
  return 1
}

# ---- the write-back question on a return from minimised ----
for round in 1 2; do
  echo "the text as the other program changed it ($round)" >"$copy"
  until_ok "round $round: the return did not ask about the changed copy" return_asks
  centred_over_frame "round $round: the write-back question" "$(one_question)"
  xdotool windowactivate --sync "$(one_question)"
  sleep 0.3
  xdotool key Return
  until_ok "round $round: the question stays up after Return" no_question
done

# ---- a box raised by a key right after a restore from minimised ----
minimise
xdotool windowactivate --sync "$other"
restore
frame_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$frame" ]; }
until_ok "the restored frame did not take the focus" frame_active
# The deposit list keeps the keyboard: Delete asks about the selected note.
xdotool key Delete
until_ok "Delete right after the restore asked nothing" one_question
centred_over_frame "the question of Delete after the restore" "$(one_question)"
xdotool windowactivate --sync "$(one_question)"
sleep 0.3
xdotool key Escape
until_ok "the question stays up after Escape" no_question
exit_program
"${bench[@]}" extract "$archive" "$work/out" --password 'pass word' >/dev/null 2>&1 || fail "the archive does not open"
grep -qx "the text as the other program changed it (2)" "$work/out/note.txt" || fail "the change was not written back"
echo "restored boxes real run passed"

#!/usr/bin/env bash
# What the window says is what the disk holds, in the program started as users start it and driven by real keys:
# 1. A text deposit is opened in its external program (a stand-in that only notes the copy it got) and changed
#    there; Exit (and Close Archive) asks whether to write the change back, and SIGTERM (SIGHUP) comes while
#    the question is up. The program ends within 2 s by itself, and the next start offers the changed copy.
# 2. The archive's writes fail with EIO (a preloaded library makes the disk fail under the program): a rename
#    gives the failure's box, the title then says "[read only]", the window shows the archive as the disk holds
#    it, and a second rename is refused with the same box. After the close, the archive holds what the window
#    showed: neither rename.
# Between them, a copy whose change was written back and reached the disk, left behind by kill -9, goes at the
# next start without a question.
# Needs a display (run under tools/xvfb-test.sh); COFRIX_SHOT_DIR keeps screenshots of every box.
#   bash kept_edit_failed_write_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin kept-edit-failed-write-real-run xmessage
bench=("$build/bench/archive_bench")
preload="$build/tests/program/libcofrix_fail_writes.so"
[ -f "$preload" ] || fail "the failing-disk library $preload is not built"

shot() { [ -z "${COFRIX_SHOT_DIR:-}" ] || import -window root "$COFRIX_SHOT_DIR/$run_name-$1.png"; }
# The program's one box, once it is the only one up and stands centred on the screen (the frame fills it; the
# File menu's popup, which carries the program's name too, stands at its top left).
the_question() {
  local boxes X Y WIDTH HEIGHT SCREEN WINDOW
  boxes=$(questions)
  [ -n "$boxes" ] && [ "$(wc -l <<<"$boxes")" -eq 1 ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$boxes")"
  local dx=$((X + WIDTH / 2 - 800)) dy=$((Y + HEIGHT / 2 - 600))
  [ "${dx#-}" -le 200 ] && [ "${dy#-}" -le 200 ] && echo "$boxes"
}
no_question() { [ -z "$(questions)" ]; }
password_up() { [ -n "$(windows '^Password$')" ]; }
read_only_title() { xdotool getwindowname "$frame" | grep -qF '[read only]'; }
# Return on the box, once it has the focus.
answer_question() {
  local box
  box=$(the_question) || fail "no box to answer"
  xdotool windowactivate --sync "$box"
  sleep 0.3
  xdotool key Return
  until_ok "the box stays up after Return" no_question
}
# SIGNAL to the program; it must end by itself with status 0 within the wait limit. Sets ms to how long it took.
signal_and_wait() {
  local start until status=0
  start=$(date +%s%N)
  kill "-$1" "$program"
  until=$(wait_deadline)
  while waiting "$until" && kill -0 "$program" 2>/dev/null; do sleep 0.02; done
  kill -0 "$program" 2>/dev/null && fail "SIG$1 did not end the program"
  ms=$((($(date +%s%N) - start) / 1000000))
  wait "$program" || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status after SIG$1"
}

# ---- 1. a signal while the close asks about a changed copy ----
# The desktop's program for text: a stand-in that notes the copy it was given, as an editor that opened it.
export XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_DATA_HOME/applications" "$work/bin"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
cat >"$work/bin/editor" <<EOF
#!/bin/sh
echo "\$1" >>"$work/opened.txt"
EOF
chmod +x "$work/bin/editor"
printf '[Desktop Entry]\nType=Application\nName=Stand-in editor\nExec=%s %%f\nMimeType=text/plain;\n' \
  "$work/bin/editor" >"$XDG_DATA_HOME/applications/stand-in-editor.desktop"
printf '[Default Applications]\ntext/plain=stand-in-editor.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

archive="$work/photos.cxa"
pristine="$work/pristine.cxa"
photo_archive "$pristine" photo='#ff00ff' other='#00ffff'
echo "the text as the archive held it" >"$work/in/note.txt"
"${bench[@]}" add "$pristine" "$work/in/note.txt" --password 'pass word' >/dev/null 2>&1 || fail "note.txt was not added"

# A start on a fresh archive that opens the note in its program; sets copy to the copy the program got.
open_note() {
  cp "$pristine" "$archive"
  rm -f "$work/opened.txt"
  start_program "$archive"
  open_note_in_its_program
}

results=()
for round in "exit TERM" "close HUP"; do
  read -r how signal <<<"$round"
  open_note
  echo "the text as the other program changed it ($how)" >"$copy"
  if [ "$how" = exit ]; then file_menu x; else file_menu c; fi
  until_ok "$how did not ask about the changed copy" the_question
  shot "$how-question"
  signal_and_wait "$signal"
  [ "$ms" -le 2000 ] || fail "SIG$signal during the question of $how took $ms ms"
  results+=("SIG$signal during the question of $how: ended in $ms ms")
  grep -qx "the text as the other program changed it ($how)" "$copy" || fail "the changed copy is lost after SIG$signal"
  "${bench[@]}" extract "$archive" "$work/out-$how" --password 'pass word' >/dev/null 2>&1 || fail "the archive does not open"
  grep -qx "the text as the archive held it" "$work/out-$how/note.txt" || fail "the note changed without an answer"
  check_clean "$archive"

  # The next start offers the copy that was kept; Cancel leaves it for the start after, SIGTERM ends that start.
  (cd "$work" && exec "$build/program/cofrix" "$archive") &
  program=$!
  pids+=($program)
  until_ok "the next start did not offer the changed copy" the_question
  shot "$how-offer"
  xdotool windowactivate --sync "$(the_question)"
  xdotool key Escape
  until_ok "no password dialog after the offer" password_up
  signal_and_wait TERM
  [ -f "$copy" ] || fail "the offered copy went without an answer"
  rm -rf "$XDG_RUNTIME_DIR"/kotmp-*
done

# ---- a copy left behind that is already home ----
# Back in the program after the other one, the change is written back (OK); kill -9 then leaves the copy, which
# holds nothing the archive lacks: the next start goes straight to the password, without offering it.
open_note
echo "the text brought home before the kill" >"$copy"
# Another program's window takes the focus, and the frame takes it back.
xmessage -title other-program "another program" &
other=$!
pids+=($other)
other_up() { [ -n "$(windows '^other-program$')" ]; }
until_ok "the other program's window did not show" other_up
xdotool windowactivate --sync "$(first_window '^other-program$')"
sleep 0.5
xdotool windowactivate --sync "$frame"
until_ok "coming back did not ask about the changed copy" the_question
shot home-question
answer_question
kill "$other"
# A copy of the archive file (the program holds the file itself) holds the text written back.
home_in_archive() {
  rm -rf "$work/snapshot"
  mkdir "$work/snapshot"
  cp "$archive" "$work/snapshot/a.cxa" || return 1
  [ ! -e "$archive-journal" ] || cp "$archive-journal" "$work/snapshot/a.cxa-journal" || return 1
  "${bench[@]}" extract "$work/snapshot/a.cxa" "$work/snapshot/out" --password 'pass word' >/dev/null 2>&1 &&
    grep -qx "the text brought home before the kill" "$work/snapshot/out/note.txt"
}
until_ok "the written-back text did not reach the archive" home_in_archive
kill -9 "$program"
wait "$program" 2>/dev/null || true
[ -f "$copy" ] || fail "the kill did not leave the copy behind"
"${bench[@]}" extract "$archive" "$work/out-home" --password 'pass word' >/dev/null 2>&1 || fail "the archive does not open"
grep -qx "the text brought home before the kill" "$work/out-home/note.txt" || fail "the written-back text is not kept"
(cd "$work" && exec "$build/program/cofrix" "$archive") &
program=$!
pids+=($program)
until_ok "the next start did not ask for the password" password_up
shot home-next-start
[ -z "$(questions)" ] || fail "the next start offered a copy that is home"
[ ! -e "$copy" ] || fail "the copy that is home is still there"
signal_and_wait TERM
results+=("a copy already home: gone at the next start, nothing asked")

# ---- 2. writes that fail with EIO ----
# A first run stores the thumbnails the open makes, so that the photos show by colour in the run that fails.
cp "$pristine" "$archive"
start_program "$archive"
exit_program
export COFRIX_FAIL_WRITES_WHEN=$work/disk-fails COFRIX_FAIL_WRITES_OF=$archive
LD_PRELOAD=$preload start_program "$archive"
touch "$COFRIX_FAIL_WRITES_WHEN"
click_thumbnail '#00ffff'
rename_selected first.jpg
until_ok "the failed write was not said" the_question
shot failure-box
answer_question
until_ok "the title does not say read only" read_only_title
results+=("after the failed write: $(xdotool getwindowname "$frame")")
# The window shows the archive as the disk holds it: the cyan photo under its old name.
xdotool windowactivate --sync "$frame"
sleep 1
shot read-only-window
click_thumbnail '#ff00ff'
rename_selected second.jpg
until_ok "the second rename was not refused" the_question
shot refusal-box
answer_question
rm -f "$COFRIX_FAIL_WRITES_WHEN"
# Exit says what the close could not keep, and ends.
file_menu x
until_ok "the close did not say the archive could not be written" the_question
shot close-box
answer_question
wait_for_exit
unset COFRIX_FAIL_WRITES_WHEN COFRIX_FAIL_WRITES_OF
"${bench[@]}" list "$archive" --password 'pass word' >"$work/list.txt" 2>&1 || fail "the archive does not open: $(cat "$work/list.txt")"
grep -q $'^\\\\other\\.jpg\t' "$work/list.txt" || fail "other.jpg is not as the window showed it: $(cat "$work/list.txt")"
grep -q $'^\\\\photo\\.jpg\t' "$work/list.txt" || fail "photo.jpg is not as the window showed it: $(cat "$work/list.txt")"
! grep -qE 'first\.jpg|second\.jpg' "$work/list.txt" || fail "a rename the window did not show is stored: $(cat "$work/list.txt")"
check_clean "$archive"
# Reopened, the window shows the same and takes changes again.
start_program "$archive"
shot reopened
case "$(xdotool getwindowname "$frame")" in *"[read only]"*) fail "the reopened archive is read only" ;; esac
exit_program

printf '%s\n' "${results[@]}"
echo "kept edit and failed write real run passed"

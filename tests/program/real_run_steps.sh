# The steps the real-input runs of the program share, sourced by them: waits on conditions, the program's windows
# and questions, the password dialog, screenshots searched for colours, real clicks on thumbnails, the properties
# pane's tabs and grid, the File menu and renames with F2. After real_run_begin, the caller sets program (the
# program's process id); open_with_password sets frame.

# The one limit on each wait of the runs, in seconds, as the window tests' (tests/app/support/WaitLimit.h): a
# wait ends as soon as what it waits for holds, so the limit lies far beyond what a busy machine takes, and
# COFRIX_WAIT_FACTOR (a positive number, default 1) stretches it. `local until=$(wait_deadline)` then
# `while waiting "$until"` loops until then.
wait_limit=$(awk -v f="${COFRIX_WAIT_FACTOR:-1}" 'BEGIN { if (f + 0 <= 0) f = 1; printf "%d", 120 * f }')
wait_deadline() { echo $((SECONDS + wait_limit)); }
waiting() { ((SECONDS < $1)); }

# Begins a run named NAME: exits with 77 when a tool it needs is missing (xdotool, xprop, openbox, ImageMagick
# and the names given), makes its folder $work, removes it and ends the processes in $pids at exit, defines fail
# (which keeps a screenshot, in COFRIX_SHOT_DIR when set), starts the window manager and gives the program a
# settings folder that starts it in English.
real_run_begin() {
  run_name=$1
  shift
  for tool in xdotool xprop openbox import convert "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  work=$(mktemp -d "/tmp/cofrix-$run_name-XXXXXX")
  pids=()
  trap real_run_end EXIT
  openbox >/dev/null 2>&1 &
  pids+=($!)
  until_ok "the window manager did not start" xprop -root _NET_SUPPORTING_WM_CHECK
  export XDG_CONFIG_HOME=$work/config
  mkdir -p "$XDG_CONFIG_HOME/TALWICK"
  printf '[Options]\nUILanguage=English\n' >"$XDG_CONFIG_HOME/TALWICK/cofrix.conf"
}
real_run_end() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
# Says what failed and what the screen showed last: the windows' titles, and a screenshot (kept in
# COFRIX_SHOT_DIR when set).
fail() {
  echo "FAIL: $*" >&2
  echo "the windows shown: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | paste -sd '|')" >&2
  local shot="${COFRIX_SHOT_DIR:-$work}/$run_name-failed.png"
  import -window root "$shot" 2>/dev/null && [ -n "${COFRIX_SHOT_DIR:-}" ] && echo "the screen: $shot" >&2
  exit 1
}

# A window's outer rectangle, its decorations included, as the window manager placed it: "X Y W H".
outer_rect() {
  local info x y w h left right top bottom
  info=$(xwininfo -id "$1")
  x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
  w=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
  h=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
  read -r left right top bottom <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# Polls until the command succeeds, failing with WHAT at the wait limit.
until_ok() {
  local what=$1 until
  until=$(wait_deadline)
  shift
  while waiting "$until"; do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "$what"
}

# The password dialog comes first; the open then asks to restore the thumbnails and details the bench's add
# did not make (Return takes the default answer); the frame's title names the open archive at the end.
windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null | sort || true; }
first_window() { windows "$1" | sed -n 1p; }
# The program's message boxes (which carry no process id): the windows named "cofrix" other than the frame, which
# matches that name too. The X server is the test's own.
questions() { comm -23 <(windows '^cofrix$') <(windows '^cofrix - '); }
# Whether one of them is up: a condition for until_ok, which runs it again at every poll.
question_up() { [ -n "$(questions)" ]; }
# Types the password into the program's password dialog once that has the focus.
give_password() {
  local dialog candidate until
  timeout "$wait_limit" xdotool search --sync --onlyvisible --pid "$program" --name '^Password$' >/dev/null ||
    fail "no password dialog"
  # The search can list the frame too, and a busy window manager may give the focus late: the password is typed
  # only once the dialog itself has it.
  until=$(wait_deadline)
  dialog=""
  while [ -z "$dialog" ] && waiting "$until"; do
    for candidate in $(xdotool search --onlyvisible --pid "$program" --name '^Password$'); do
      [ "$(xdotool getwindowname "$candidate" 2>/dev/null)" = Password ] || continue
      xdotool windowactivate --sync "$candidate" 2>/dev/null
      [ "$(xdotool getactivewindow 2>/dev/null)" = "$candidate" ] && dialog=$candidate && break
    done
    [ -n "$dialog" ] || sleep 0.2
  done
  [ -n "$dialog" ] || fail "the password dialog never took the focus"
  sleep 0.3
  xdotool type --delay 30 "${password:-pass word}"
  xdotool key Return
}
# Opens the archive the program was started with; the frame's title matches TITLE (default photos.cxa).
open_with_password() {
  local title=${1:-'^cofrix - photos\.cxa'} until
  give_password
  until=$(wait_deadline)
  while waiting "$until"; do
    for question in $(questions); do
      xdotool windowactivate --sync "$question" 2>/dev/null && sleep 0.3 && xdotool key Return
    done
    frame=$(first_window "$title")
    if [ -n "$frame" ] && [ -z "$(questions)" ]; then
      xdotool windowactivate --sync "$frame"
      sleep 1
      return 0
    fi
    sleep 0.2
  done
  fail "the archive did not open"
}

# A window's rectangle "X Y W H" on the screen, without the decorations.
window_rect() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}
# The rectangle once two reads in a row agree: the window manager is done placing it.
settled_rect() {
  local before after until
  until=$(wait_deadline)
  while waiting "$until"; do
    before=$(window_rect "$1") || before=""
    sleep 0.3
    after=$(window_rect "$1") || after=""
    [ -n "$after" ] && [ "$before" = "$after" ] && echo "$after" && return 0
  done
  fail "the window $1 keeps moving"
}
# centred_over_frame WHAT BOX: the box's centre within 40 pixels of the centre of the frame ($frame), both as they
# settled; WHAT names the box in the failure and the screenshot kept in COFRIX_SHOT_DIR.
centred_over_frame() {
  local what=$1 box=$2 frame_rect box_rect fx fy fw fh bx by bw bh dx dy
  frame_rect=$(settled_rect "$frame")
  box_rect=$(settled_rect "$box")
  [ -z "${COFRIX_SHOT_DIR:-}" ] || import -window root "$COFRIX_SHOT_DIR/$run_name-${what//[^a-zA-Z0-9]/-}.png"
  read -r fx fy fw fh <<<"$frame_rect"
  read -r bx by bw bh <<<"$box_rect"
  dx=$((bx + bw / 2 - fx - fw / 2)) dy=$((by + bh / 2 - fy - fh / 2))
  [ "${dx#-}" -le 40 ] && [ "${dy#-}" -le 40 ] || fail "$what at $box_rect is not centred over the frame at $frame_rect"
}

# Starts the program ($build/program/cofrix) on ARCHIVE, opens it (the frame's title matching TITLE, see
# open_with_password) and gives its frame the whole screen when raised. The program's standard error goes to
# $program_stderr when that is set.
start_program() {
  (cd "$work" && exec "$build/program/cofrix" "$1" 2>>"${program_stderr:-/dev/stderr}") &
  program=$!
  pids+=($program)
  open_with_password "${2:-}"
  xdotool windowmove --sync "$frame" 0 0
  xdotool windowsize --sync "$frame" 1600 1180
}

screen() { import -window root "$work/screen.png"; }
# The bounding box "W H X Y" of the screen's pixels near this colour, within the area "W H X Y".
find_colour() {
  local geometry
  geometry=$(convert "$work/screen.png" -crop "$2" +repage -fuzz 12% -fill black +opaque "$1" -fill white \
    -opaque "$1" -trim -format '%w %h %X %Y' info: 2>/dev/null) || return 1
  read -r w h x y <<<"$geometry"
  [ "$w" -gt 3 ] && [ "$x" -ge 0 ] || return 1
  local left top
  left=$(cut -d+ -f2 <<<"$2") top=$(cut -d+ -f3 <<<"$2")
  echo "$w $h $((x + left)) $((y + top))"
}
# A move with --sync onto the place the pointer stands waits for ever: the pointer moves only when it must.
click_at() {
  if [ "$(xdotool getmouselocation --shell | head -2 | cut -d= -f2 | paste -sd' ')" = "$1 $2" ]; then
    xdotool click 1
  else
    xdotool mousemove --sync "$1" "$2" sleep 0.1 click 1
  fi
}
# The box "W H X Y" of this colour within the area (default the whole screen) once two screenshots in a row show it
# at the same place: the panes settle for a while after the frame is moved or resized. Fails when it never does.
settled_box() {
  local box="" last="" until
  until=$(wait_deadline)
  while waiting "$until"; do
    screen
    box=$(find_colour "$1" "${2:-1600x1200+0+0}") || box=""
    [ -n "$box" ] && [ "$box" = "$last" ] && echo "$box" && return 0
    last=$box
    sleep 0.2
  done
  return 1
}
# A real click on the thumbnail of this colour in the deposit list (within the area $region, default the whole
# screen), once it stays where it is, until its name below it shows selected in the theme's blue. A second click
# on a selected thumbnail edits its name, so it clicks again only after a long while without the blue.
click_thumbnail() {
  local box w h x y until again
  until=$(wait_deadline)
  while waiting "$until"; do
    box=$(settled_box "$1" "${region:-1600x1200+0+0}") || break
    read -r w h x y <<<"$box"
    click_at $((x + w / 2)) $((y + h / 2))
    again=$((SECONDS + wait_limit / 8))
    while waiting "$again" && waiting "$until"; do
      screen
      if find_colour '#3584e4' "$((w + 20))x30+$((x - 10))+$((y + h))" >/dev/null; then
        sleep 0.7  # the next click must not make a double click
        return 0
      fi
      sleep 0.2
    done
  done
  fail "the thumbnail of colour $1 could not be selected"
}
# The properties pane's tabs are at the bottom right; the active one is underlined in the theme's blue. Waits
# for it, so a busy machine only waits longer.
tab_x=0 tab_y=0
find_active_tab() {
  local box="" w h x y until
  until=$(wait_deadline)
  while waiting "$until"; do
    screen
    box=$(find_colour '#3584e4' 800x160+800+1040) && break
    sleep 0.2
  done
  [ -n "$box" ] || fail "no active tab in the properties pane"
  read -r w h x y <<<"$box"
  tab_x=$((x + w / 2)) tab_y=$((y + 16))
}
# A digest of the properties pane's grid, above its tabs, on the last screenshot: each tab shows other rows.
grid_digest() { convert "$work/screen.png" -crop 180x760+1405+250 +repage rgb:- | md5sum; }
# Keyboard focus on the tabs (a click on the active one), then Right once per tab; the next tab counts as shown
# once the grid changed (the tabs scroll, so the active one can stand where the one before stood).
next_tab() {
  local before until
  click_at "$tab_x" "$tab_y"
  sleep 0.3
  screen
  before=$(grid_digest)
  xdotool key Right
  until=$(wait_deadline)
  while waiting "$until"; do
    sleep 0.2
    screen
    [ "$(grid_digest)" != "$before" ] && break
  done
  [ "$(grid_digest)" != "$before" ] || fail "Right did not show the next tab of the properties pane"
  sleep 0.5
  find_active_tab
}
# The centre height of the first row under the first group caption of the active grid, in the column of
# the active tab (the value column).
first_row_y() {
  screen
  convert "$work/screen.png" -crop "1x1200+$tab_x+0" txt:"$work/column.txt"
  awk 'NR > 1 { split($1, a, "[,:]"); print a[2], $3 }' "$work/column.txt" |
    awk '$2 == "#E8E7E5" { if (!n) s = $1; n++; next } { if (n >= 10 && $2 == "#FFFFFF") { print s + n + n / 2; exit } n = 0 }'
}
# Clicks the first row's value, lets the given keys run in its editor, and ends the edit with Return.
edit_first_row() {
  local y="" until
  until=$(wait_deadline)
  while waiting "$until"; do y=$(first_row_y) && [ -n "$y" ] && break; sleep 0.2; done
  [ -n "$y" ] || fail "no group caption in the grid"
  click_at "$tab_x" "$y"
  sleep 0.6
  "$@"
  xdotool key Return
  sleep 0.5
}
# The File menu of the application button: Alt, F, then the item's key.
file_menu() {
  xdotool windowactivate --sync "$frame"
  sleep 0.3
  xdotool key alt
  sleep 0.4
  xdotool key f
  sleep 0.6
  xdotool key "$1"
}

# Exit from the File menu: the program ends by itself with status 0.
exit_program() {
  file_menu x
  wait_for_exit
}
# The program ends by itself with status 0.
wait_for_exit() {
  local until
  until=$(wait_deadline)
  while waiting "$until"; do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program" 2>/dev/null && fail "Exit did not end the program"
  wait "$program" || fail "the program ended with status $?"
}

# The runs' archives, all protected by the password open_with_password types (default "pass word").
# photo_archive ARCHIVE NAME=COLOUR...: a new archive holding a 640 x 480 photo NAME.jpg of each colour (kept
# in $work/in); the colours are ones the screen shows nowhere else, so thumbnails can be found on a screenshot.
photo_archive() {
  local archive=$1 photo photos=()
  shift
  mkdir -p "$work/in"
  for photo in "$@"; do
    convert -size 640x480 "xc:${photo#*=}" "$work/in/${photo%%=*}.jpg"
    photos+=("$work/in/${photo%%=*}.jpg")
  done
  "$build/bench/archive_bench" create "$archive" --password "${password:-pass word}" >/dev/null 2>&1
  "$build/bench/archive_bench" add "$archive" "${photos[@]}" --password "${password:-pass word}" >/dev/null 2>&1
}
# check_clean ARCHIVE: the tool's check passes and names nothing.
check_clean() {
  "$build/bench/archive_bench" check "$1" --password "${password:-pass word}" >"$work/check.txt" 2>&1 ||
    fail "check of $1: $(cat "$work/check.txt")"
  ! grep -qv '^check:' "$work/check.txt" || fail "check of $1 found: $(cat "$work/check.txt")"
}
# Renames the selected deposit with F2 and the typed name.
rename_selected() {
  xdotool key F2
  sleep 0.8
  xdotool key ctrl+a
  xdotool type --delay 30 "$1"
  xdotool key Return
}

# Opens note.txt, beside the photo of colour #ff00ff in the started program's list, in the stand-in program
# that writes the path it was given to $work/opened.txt; sets copy to that path.
open_note_in_its_program() {
  # The list's type-ahead selects the note; Return opens it in its program.
  click_thumbnail '#ff00ff'
  xdotool type --delay 60 note
  sleep 0.5
  xdotool key Return
  until_ok "the note was not opened in its program" test -s "$work/opened.txt"
  copy=$(sed -n 1p "$work/opened.txt")
  [ -f "$copy" ] || fail "the copy $copy is not there"
}

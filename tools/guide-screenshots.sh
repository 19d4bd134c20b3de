#!/usr/bin/env bash
# Takes the user's guide's screenshots from the built program under its own X server and window manager, with
# real keys and clicks, and writes them small into docs/guide/images/. Look at each before committing it.
#   bash tools/guide-screenshots.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ] || [ -z "${GUIDE_SHOTS_INNER:-}" ]; then
  GUIDE_SHOTS_INNER=1 exec bash "$here/tools/xvfb-test.sh" bash "$0" "${1:-$here/build}"
fi
build=$(cd "$1" && pwd)
out=$here/docs/guide/images
source "$here/tests/program/real_run_steps.sh"
real_run_begin guide-shots exiftool xwininfo
mkdir -p "$out"
# A window's rectangle "WxH+X+Y" with its decorations.
outer() {
  local x y w h
  read -r x y w h <<<"$(outer_rect "$1")"
  echo "${w}x${h}+${x}+${y}"
}
# shot NAME AREA [WIDTH]: the screen's AREA, scaled to at most WIDTH pixels wide, as a small palette PNG.
shot() {
  import -window root "$work/full.png"
  convert "$work/full.png" -crop "$2" +repage -resize "${3:-800}x>" -colors 256 -strip "PNG8:$out/$1.png"
}

# Photos of gradients whose middle colours the screen shows nowhere else, one with the camera's and the IPTC
# fields a user finds in the properties pane.
mkdir -p "$work/in/Documents"
convert -size 640x480 gradient:'#ff5000-#ffd800' "$work/in/sunset.jpg"
convert -size 640x480 gradient:'#0040a0-#40d0ff' "$work/in/sea.jpg"
convert -size 640x480 gradient:'#0b4a0b-#70d040' "$work/in/forest.jpg"
exiftool -q -q -overwrite_original -Make=NIKON -Model=D850 -ExposureTime=1/250 -FNumber=8 -ISO=100 \
  -FocalLength=35 '-Caption-Abstract=Sunset over the bay' -Keywords=sunset -Keywords=holiday -City=Brighton \
  "$work/in/sunset.jpg"
printf 'Dear Anna,\n' >"$work/in/Documents/letter.txt"
archive="$work/Holidays.cxa"
"$build/bench/archive_bench" create "$archive" --password 'pass word' >/dev/null 2>&1
"$build/bench/archive_bench" add "$archive" "$work/in/sunset.jpg" "$work/in/sea.jpg" "$work/in/forest.jpg" \
  "$work/in/Documents" --password 'pass word' >/dev/null 2>&1

# The password dialog, before open_with_password types into it.
(cd "$work" && exec "$build/program/cofrix" "$archive" 2>/dev/null) &
program=$!
pids+=($program)
# The search can list the frame too.
password_dialog() {
  local candidate
  for candidate in $(xdotool search --onlyvisible --pid "$program" --name '^Password$' 2>/dev/null); do
    [ "$(xdotool getwindowname "$candidate" 2>/dev/null)" = Password ] && echo "$candidate" && return 0
  done
  return 1
}
until_ok "no password dialog" password_dialog
dialog=$(password_dialog)
sleep 1
shot password "$(outer "$dialog")" 500
open_with_password '^cofrix - Holidays\.cxa'
xdotool windowmove --sync "$frame" 0 0
xdotool windowsize --sync "$frame" 1600 1180
# The area "W H X Y" of the screen showing this colour, on a fresh screenshot, within AREA.
colour_area() { screen && find_colour "$1" "$2"; }
# Whether the document area shows much of this colour: the picture is open in its tab.
picture_shows() {
  local box
  box=$(colour_area "$1" 380x600+745+190) || return 1
  [ "${box%% *}" -gt 150 ]
}

# The sunset photo clicked (the properties pane shows it), then opened by a double click into a picture tab.
box=$(settled_box '#ff9400' 240x450+0+720) || fail "no sunset thumbnail"
read -r w h x y <<<"$box"
click_at $((x + w / 2)) $((y + h / 2))
sleep 1
xdotool click --repeat 2 --delay 80 1
until_ok "the sunset did not open in a picture tab" picture_shows '#ff9400'
sleep 1.5
shot window 1600x1200+0+0 800
shot picture 640x1050+600+0 360

# The properties pane on its IPTC tab: the active tab, then Right until IPTC (File, EXIF, GPS, IPTC).
find_active_tab
for _ in 1 2 3; do next_tab; done
sleep 1
shot properties 370x1000+1230+180 300

# Find Depo from the Edit tab's key tips (Alt, E, F): Find All of ".jpg", its hits in the output pane.
xdotool windowactivate --sync "$frame"
sleep 0.3
xdotool key alt
sleep 0.4
xdotool key e
sleep 0.6
xdotool key f
find=$(timeout "$wait_limit" xdotool search --sync --onlyvisible --name '^Find Deposit$') || fail "Find Deposit did not open"
find=${find%%$'\n'*}
xdotool windowactivate --sync "$find"
sleep 0.5
xdotool type --delay 30 .jpg
xdotool key Return
# The hits are black text in the output pane's list.
hits_shown() {
  screen
  local dark
  dark=$(convert "$work/screen.png" -crop 480x60+745+1085 +repage -threshold 50% -negate -format '%[fx:mean]' info:)
  awk -v d="$dark" 'BEGIN { exit !(d > 0.01) }'
}
until_ok "Find All listed no hit" hits_shown
sleep 2
shot find 690x760+548+420 450

#!/usr/bin/env bash
# The properties pane in the program as a user runs it: a password archive opened through the real password
# dialog, a real click on a photo's thumbnail in the deposit list, the five tabs, the XMP title typed into the
# grid with real keys, another deposit clicked, the archive closed and reopened through the File menu, and the
# title typed on in the reopened pane (which only gives the expected text when the pane showed the title).
# Needs a display (run under tools/xvfb-test.sh); COFRIX_SHOT_DIR keeps the screenshots of the five tabs.
#   bash properties_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin properties-real-run exiftool
shot() { [ -z "${COFRIX_SHOT_DIR:-}" ] || import -window root "$COFRIX_SHOT_DIR/$1.png"; }

# Two photos of colours the screen shows nowhere else, so their thumbnails can be found on a screenshot.
mkdir "$work/in"
convert -size 640x480 xc:'#ff00ff' "$work/in/photo.jpg"
convert -size 640x480 xc:'#00ffff' "$work/in/other.jpg"
exiftool -q -q -overwrite_original -Make=NIKON -Model=D850 -ExposureTime=1/250 -FNumber=2.8 -ISO=200 \
  -FocalLength=35 '-GPSLatitude=51 30 26.46' -GPSLatitudeRef=N '-GPSLongitude=0 7 39.93' -GPSLongitudeRef=W \
  -GPSAltitude=35.5 "$work/in/photo.jpg"
archive="$work/photos.cxa"
"$build/bench/archive_bench" create "$archive" --password 'pass word' >/dev/null 2>&1
"$build/bench/archive_bench" add "$archive" "$work/in/photo.jpg" "$work/in/other.jpg" --password 'pass word' >/dev/null 2>&1

start_program "$archive"

click_thumbnail '#ff00ff'
find_active_tab
shot properties-real-run-file
for tab in exif gps iptc xmp; do
  next_tab
  shot "properties-real-run-$tab"
done
edit_first_row xdotool type --delay 30 'Tower Bridge'
click_thumbnail '#00ffff'
file_menu c
sleep 1
file_menu 1
open_with_password
click_thumbnail '#ff00ff'
find_active_tab
shot properties-real-run-reopened
# Typed on at the end of what the reopened pane shows: only the kept title gives the expected text.
edit_first_row bash -c 'xdotool key End && xdotool type --delay 30 " again"'
click_thumbnail '#00ffff'
exit_program

"$build/bench/archive_bench" extract "$archive" "$work/out" --password 'pass word' >/dev/null 2>&1 ||
  fail "the archive cannot be extracted"
title=$("$build/bench/picture_properties" "$work/out/photo.jpg" "$work/out/photo.xmp" | awk -F'\t' '$1 == "XMP" && $3 == "Title" { print $4 }')
[ "$title" = "Tower Bridge again" ] || fail "the sidecar's title is '$title'"
camera=$("$build/bench/picture_properties" "$work/out/photo.jpg" | awk -F'\t' '$1 == "EXIF" && $3 == "make" { print $4 }')
[ "$camera" = NIKON ] || fail "the photo's make reads '$camera'"
echo "properties real run passed"

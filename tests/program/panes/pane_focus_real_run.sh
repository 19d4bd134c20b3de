#!/usr/bin/env bash
# Keys go where the user clicked, with real clicks and keys in the program: after New Tag (or New Category) the new
# node is selected and F2 renames it (not what was selected before), and a photo copied in the deposit list and
# pasted after a click into the Tag Item pane (into its list or onto the empty part of its toolbar) lands in the
# tag, not as "Copy ..." in the folder.
# Needs a display (run under tools/xvfb-test.sh).
#   bash pane_focus_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin pane-focus-real-run

mkdir "$work/in"
for colour in ff00ff 00ffff ffff00; do convert -size 320x240 xc:"#$colour" "$work/in/p$colour.jpg"; done
make_archive() {
  archive="$work/photos.cxa"
  rm -f "$archive"
  "$build/bench/archive_bench" create "$archive" --password 'pass word' >/dev/null 2>&1
  "$build/bench/archive_bench" add "$archive" "$work/in"/*.jpg --password 'pass word' >/dev/null 2>&1
}
stop_program() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}
# The frame fills the screen at its top left (start_program): the panes stand at fixed places.
new_tag_button="265 214"
tag_item_pane="240x460+250+735"
deposit_pane="240x460+2+735"
# New Tag (and New Category), then F2 and a long name: the selected row in the tree is the renamed new node, far
# wider than the root's selection or the new node's own name.
# The button | the tree's area
for made in "265 214|240x330+250+225" "511 214|240x330+497+225"; do
  IFS='|' read -r button tree <<<"$made"
  make_archive
  start_program "$archive"
  click_thumbnail '#00ffff'
  click_at $button
  # The theme's selection blue behind the tree's selected row, as "W H X Y".
  selected_node() { screen; find_colour '#3584e4' "$tree"; }
  made_selected() { local box; box=$(selected_node) && read -r w h x y <<<"$box" && [ "$w" -gt 40 ]; }
  renamed_wide() { local box; box=$(selected_node) && read -r w h x y <<<"$box" && [ "$w" -gt 120 ]; }
  until_ok "after the new button at $button only the root is selected" made_selected
  xdotool key F2
  sleep 1
  xdotool type --delay 30 "a node with a long name here"
  xdotool key Return
  until_ok "F2 after the new button at $button did not rename the new node" renamed_wide
  stop_program
done

# A paste after a click into the Tag Item pane: into its list, and onto the empty part of its toolbar.
for point in "370 1000" "460 713"; do
  make_archive
  start_program "$archive"
  click_at $new_tag_button
  sleep 1
  click_thumbnail '#00ffff'
  xdotool key ctrl+c
  sleep 0.5
  click_at $point
  sleep 0.5
  xdotool key ctrl+v
  pasted() { screen; find_colour '#00ffff' "$tag_item_pane"; }
  until_ok "a paste after a click at $point did not go into the tag" pasted
  # Nothing went into the folder: its list, drawn again after the paste, still shows one cyan thumbnail, not a
  # copy beside it.
  folder_photos() { screen; find_colour '#00ffff' "$deposit_pane"; }
  until_ok "the folder's photo did not show again after the paste at $point" folder_photos
  read -r w h x y <<<"$(folder_photos)"
  [ "$w" -lt 100 ] && [ "$h" -lt 100 ] || fail "the paste after a click at $point also copied into the folder"
  stop_program
done
echo "pane focus real run passed"

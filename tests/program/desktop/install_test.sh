#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what the desktop gets: the launcher, the archive's
# file type (by name and by the header's magic), the icons, the help book, and a program that starts from the
# prefix in English and German, opens the guide with F1 and ends through its own Exit command. Needs a display
# (run under xvfb-run); starts a window manager on it, which closes the guide's viewer as a user does.
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin install
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/cofrix share/cofrix/cofrixENU.dll share/cofrix/cofrixDEU.dll share/cofrix/cofrix.htb \
         share/applications/cofrix.desktop \
         share/mime/packages/cofrix-archive.xml; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done

desktop-file-validate "$prefix/share/applications/cofrix.desktop" || fail "desktop-file-validate"

for size in 16 24 32 48; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/cofrix.png
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "icon $icon"
done

update-mime-database "$prefix/share/mime" >/dev/null 2>&1
"$build/bench/archive_bench" create "$work/fresh.cxa" >/dev/null 2>&1
cp "$work/fresh.cxa" "$work/fresh-archive"          # no extension: the magic decides
printf 'not an archive' > "$work/plain.cxa.txt"
export XDG_DATA_DIRS=$prefix/share:/usr/share
type_of() { gio info -a standard::content-type "$1" | sed -n 's/.*standard::content-type: //p'; }
for f in fresh.cxa fresh-archive; do
  [ "$(type_of "$work/$f")" = application/x-cofrix-archive ] || fail "$f typed as $(type_of "$work/$f")"
done
[ "$(type_of "$work/plain.cxa.txt")" != application/x-cofrix-archive ] || fail "a text file typed as archive"
[ "$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$work/fresh.cxa")" = application/x-cofrix-archive ] ||
  fail "xdg-mime: $(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$work/fresh.cxa")"

# The installed program, started from the prefix, shows its frame and ends with Exit from the
# application menu (Alt for the key tips, F for the menu, then Exit's access key).
for run in English:x Germany:b; do
  language=${run%%:*} exit_key=${run#*:}
  export XDG_CONFIG_HOME=$work/config-$language
  mkdir -p "$XDG_CONFIG_HOME/TALWICK"
  printf '[Options]\nUILanguage=%s\n' "$language" > "$XDG_CONFIG_HOME/TALWICK/cofrix.conf"
  (cd / && exec "$prefix/bin/cofrix") &
  pid=$!
  pids+=($pid)
  window=$(timeout "$wait_limit" xdotool search --sync --onlyvisible --name '^cofrix - $' | head -1) || true
  if [ -z "$window" ]; then kill "$pid" 2>/dev/null || true; fail "$language: no frame"; fi
  until_ok "$language: the frame did not take the focus" xdotool windowactivate --sync "$window"
  if [ "$language" = English ]; then
    # F1 opens the installed guide on its first page.
    sleep 0.5; xdotool key F1
    viewer=$(timeout "$wait_limit" xdotool search --sync --onlyvisible --name '^Help: Welcome to cofrix$' | head -1) || true
    if [ -z "$viewer" ]; then kill "$pid" 2>/dev/null || true; fail "F1 did not open the installed guide"; fi
    # Its close button's way (xdotool's windowclose would destroy the window under the toolkit's feet).
    active() { xdotool windowactivate --sync "$1" && [ "$(xdotool getactivewindow)" = "$1" ]; }
    until_ok "the guide's viewer did not take the focus" active "$viewer"
    xdotool key alt+F4
    gone() { [ -z "$(xdotool search --onlyvisible --name '^Help: ' 2>/dev/null)" ]; }
    until_ok "the guide's viewer did not close" gone
    until_ok "the frame did not take the focus back" active "$window"
  fi
  frame=$window program=$pid
  file_menu "$exit_key"
  wait_for_exit
  grep -q "UILanguage=$language" "$XDG_CONFIG_HOME/TALWICK/cofrix.conf" || fail "$language: settings not written"
done
echo "install test passed"

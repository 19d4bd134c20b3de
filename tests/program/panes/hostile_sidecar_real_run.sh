#!/usr/bin/env bash
# Hostile sidecars in the program as a user meets them: a photo whose sidecar binds x: to a namespace of its own
# and holds 60,000 properties, clicked in the deposit list, then the photo beside it; Find XMP over that sidecar and
# others that flood namespaces, rebind rdf: or break their text into pieces, run by real keys (its please-wait
# box cancelled when it shows); and Exit from the File menu. Each step waits on a condition with the steps' own
# generous limits, so a parse that held the program for minutes fails the run and a busy machine only waits
# longer; the times are printed, not judged. Needs a display (run under tools/xvfb-test.sh).
#   bash hostile_sidecar_real_run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/../real_run_steps.sh"
real_run_begin hostile-sidecar-real-run

mkdir "$work/in"
convert -size 640x480 xc:'#ff00ff' "$work/in/photo.jpg"
convert -size 640x480 xc:'#00ffff' "$work/in/other.jpg"
# packet RDF_PREFIX BINDINGS: a packet around the description read from standard input.
packet() {
  printf "<x:xmpmeta xmlns:x='adobe:ns:meta/'><%s:RDF xmlns:%s='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>" "$1" "$1"
  printf "<%s:Description %s:about='' %s>" "$1" "$1" "$2"
  cat
  printf "</%s:Description></%s:RDF></x:xmpmeta>" "$1" "$1"
}
seq 60000 | awk '{ printf "<x:P%d>Beach</x:P%d>", $1, $1 }' |
  packet rdf "xmlns:x='http://example.com/x/'" >"$work/in/photo.xmp"
seq 60000 | awk '{ printf "<rdf:p%d>Beach</rdf:p%d>", $1, $1 }' |
  packet r "xmlns:rdf='http://example.com/r/'" >"$work/in/rebound.xmp"
seq 8000 | awk '{ printf "<q:p xmlns:q=\"http://example.com/%d/\">Beach</q:p>", $1 }' |
  packet rdf "" >"$work/in/namespaces.xmp"
seq 30000 | awk '{ printf "<rdf:_%d>Beach</rdf:_%d>", $1, $1 }' | packet rdf "" >"$work/in/items.xmp"
{ printf '<t:x>Beach'; head -c 8000000 /dev/zero | tr '\0' '\n'; printf '</t:x>'; } |
  packet rdf "xmlns:t='http://example.com/t/'" >"$work/in/lines.xmp"
printf "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Beach day</rdf:li></rdf:Alt></dc:title>" |
  packet rdf "xmlns:dc='http://purl.org/dc/elements/1.1/'" >"$work/in/other.xmp"
archive="$work/photos.cxa"
"$build/bench/archive_bench" create "$archive" --password 'pass word' >/dev/null 2>&1
"$build/bench/archive_bench" add "$archive" "$work/in"/* --password 'pass word' >/dev/null 2>&1 ||
  fail "the archive cannot be made"

start_program "$archive"
now() { date +%s.%N; }
took() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f s", b - a }'; }
# Whether at most N windows show: a condition for until_ok, counted again at every poll.
windows_at_most() { [ "$(windows '.' | wc -l)" -le "$1" ]; }

# The pane reads the hostile sidecar; the next photo's click is served without waiting on it.
click_thumbnail '#ff00ff'
click_thumbnail '#00ffff'

# Find XMP from the Edit tab's key tips: "Beach" in the titles. The Title box is the eighth stop after the text.
xdotool key alt
sleep 0.4
xdotool key e
sleep 0.6
xdotool key n
dialog=$(timeout "$wait_limit" xdotool search --sync --onlyvisible --name '^Find XMP$') || fail "Find XMP did not open"
dialog=${dialog%%$'\n'*}
xdotool windowactivate --sync "$dialog"
sleep 0.5
xdotool type --delay 30 Beach
xdotool key --delay 60 Tab Tab Tab Tab Tab Tab Tab Tab space shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab \
  shift+Tab shift+Tab shift+Tab
sleep 0.3
shown=$(windows '.' | wc -l)
start=$(now)
xdotool key Return
# The please-wait box, if the search lasts long enough to show it, is cancelled and must go.
for _ in $(seq 20); do
  [ "$(windows '.' | wc -l)" -gt "$shown" ] && break
  sleep 0.1
done
if [ "$(windows '.' | wc -l)" -gt "$shown" ]; then
  echo "the please-wait box showed after $(took "$start"); cancelled"
  xdotool key Escape
  until_ok "the search did not end after Cancel" windows_at_most "$shown"
fi
echo "Find XMP over the hostile sidecars ended after $(took "$start") (the watch for its please-wait box included)"
[ -z "${COFRIX_SHOT_DIR:-}" ] || import -window root "$COFRIX_SHOT_DIR/hostile-sidecar-find.png"

start=$(now)
exit_program
echo "Exit took $(took "$start")"
echo "hostile sidecar real run passed"

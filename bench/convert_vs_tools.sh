#!/usr/bin/env bash
# Times picture_convert of a 24-megapixel JPEG and PNG to PPM beside libjpeg-turbo's djpeg and netpbm's pngtopnm
# on the same files, in alternated runs, and prints the median seconds and peak memory of each side and the
# ratio. The pictures are made once by ImageMagick (6000 x 4000, detail everywhere). On a shared machine only
# the ratios mean much.
# Usage: bench/convert_vs_tools.sh [BUILD_DIR] [ROUNDS]   (default build, 5 rounds)
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
convert="$(cd "$build" && pwd)/bench/picture_convert"
for tool in djpeg pngtopnm /usr/bin/convert /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "$tool is needed"; exit 2; }
done
work=$(mktemp -d -p "${TMPDIR:-/tmp}")
trap 'rm -rf "$work"' EXIT
/usr/bin/convert -size 6000x4000 -seed 1 plasma:fractal -quality 90 "$work/photo.jpg"
/usr/bin/convert "$work/photo.jpg" "$work/photo.png"

# Seconds and peak kilobytes of the shell command $1, as "seconds kilobytes".
measure() { /usr/bin/time -f '%e %M' -o "$work/time" sh -c "$1" > /dev/null 2>&1; cat "$work/time"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

report() {  # name, ours, theirs
  local ours=() theirs=()
  for _ in $(seq "$rounds"); do
    ours+=("$(measure "$2")")
    theirs+=("$(measure "$3")")
  done
  local os ot om tm
  os=$(printf '%s\n' "${ours[@]}" | cut -d' ' -f1 | median)
  ot=$(printf '%s\n' "${theirs[@]}" | cut -d' ' -f1 | median)
  om=$(printf '%s\n' "${ours[@]}" | cut -d' ' -f2 | median)
  tm=$(printf '%s\n' "${theirs[@]}" | cut -d' ' -f2 | median)
  printf '%-14s %8.2f s %8.2f s %6.2fx %8d KiB %8d KiB %6.2fx\n' "$1" "$os" "$ot" "$(echo "$os / $ot" | bc -l)" \
    "$om" "$tm" "$(echo "$om / $tm" | bc -l)"
}

printf '%-14s %10s %10s %7s %12s %12s %7s\n' "" "ours" "tool" "time" "ours" "tool" "memory"
# What each program takes before it reads a file (its shared libraries: all of the picture library's codecs
# for ours), so the rows below can be read as start-up plus conversion.
report "start-up" "'$convert' || true" "djpeg -version || true"
report "JPEG -> PPM" "'$convert' '$work/photo.jpg' '$work/ours.ppm'" "djpeg -outfile '$work/theirs.ppm' '$work/photo.jpg'"
report "PNG -> PPM" "'$convert' '$work/photo.png' '$work/ours.ppm'" "pngtopnm '$work/photo.png' > '$work/theirs.ppm'"
cmp -s "$work/ours.ppm" "$work/theirs.ppm" || echo "the PNG conversions differ"

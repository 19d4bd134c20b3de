#!/usr/bin/env bash
# Find XMP (archive_bench find ARCHIVE 'zz+z' --regex --xmp) over archives of N sidecars that each pass every
# packet bound and bind one prefix to 62 namespaces of their own on nested elements (3.6 KB each): the time of
# a sidecar must not grow with how many the process read before it. Prints, for each N, the median seconds of
# ROUNDS runs and the ratio to the first N.
# Usage: bench/hostile_sidecars_find.sh [BUILD_DIR] [ROUNDS] [N...]   (default build, 3 rounds, 100 400 2000)
set -euo pipefail
build=${1:-build}
rounds=${2:-3}
counts=("${@:3}")
[ ${#counts[@]} -eq 0 ] && counts=(100 400 2000)
bench="$(cd "$build" && pwd)/bench/archive_bench"
work=$(mktemp -d -p "${TMPDIR:-/tmp}")
trap 'rm -rf "$work"' EXIT

sidecar() {  # number
  local open="" close="" i
  for i in $(seq 0 61); do
    open+="<z:p$i rdf:parseType='Resource' xmlns:z='http://example.com/$1/$i/'>"
    close="</z:p$i>$close"
  done
  printf "%s" "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
  printf "%s" "<rdf:Description rdf:about=''>$open<z:leaf>zzz</z:leaf>$close</rdf:Description></rdf:RDF></x:xmpmeta>"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
first=""
printf "%8s %10s %8s\n" sidecars seconds ratio
for n in "${counts[@]}"; do
  mkdir -p "$work/$n/s"
  for k in $(seq 1 "$n"); do sidecar "$k" > "$work/$n/s/$k.xmp"; done
  "$bench" create "$work/$n.cxa" > /dev/null
  "$bench" add "$work/$n.cxa" "$work/$n/s" > /dev/null
  times=()
  for _ in $(seq "$rounds"); do
    start=$(date +%s.%N)
    "$bench" find "$work/$n.cxa" 'zz+z' --regex --xmp > /dev/null 2> "$work/err" || true
    times+=("$(echo "$(date +%s.%N) - $start" | bc)")
  done
  t=$(printf '%s\n' "${times[@]}" | median)
  [ -z "$first" ] && first=$t
  printf "%8s %10.3f %8.2f\n" "$n" "$t" "$(echo "$t / $first" | bc -l)"
  rm -f "$work/$n.cxa"
done

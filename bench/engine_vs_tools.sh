#!/usr/bin/env bash
# Times the engine (archive_bench) beside 7-Zip, cp + fsync and a one-fsync-per-file floor on the same files, in
# alternated runs, and prints for each figure the median seconds of every side and the median of the per-round
# ratios (engine / other). On a shared machine only the ratios mean much. Ends with the bytes written and the
# peak memory of adding one 4 GiB file.
# Usage: bench/engine_vs_tools.sh [BUILD_DIR] [ROUNDS] [SMALL_FILES]
#        (default build, 5 rounds, 100000 small files in 1000 folders; needs about 15 GiB free in TMPDIR)
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
small=${3:-100000}
bench="$(cd "$build" && pwd)/bench/archive_bench"
command -v 7zz > /dev/null || { echo "7zz is needed"; exit 2; }
work=$(mktemp -d -p "${TMPDIR:-/tmp}")
trap 'rm -rf "$work"' EXIT
cd "$work"

now() { date +%s.%N; }
# Seconds taken by the shell command $1 (its output dropped); stops the script when it fails.
timed() {
  local start end
  start=$(now)
  if ! bash -c "$1" > /dev/null 2>&1; then echo "failed: $1" >&2; exit 1; fi
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# figure NAME  LABEL PREPARE RUN  LABEL PREPARE RUN [LABEL PREPARE RUN]: the first side is the engine.
figure() {
  local name=$1
  shift
  local -a labels=() prepares=() runs=()
  while (($#)); do labels+=("$1"); prepares+=("$2"); runs+=("$3"); shift 3; done
  local sides=${#labels[@]} r s
  local -A times=()
  for ((r = 0; r < rounds; r++)); do
    for ((s = 0; s < sides; s++)); do
      # The order turns each round, so no side always runs first.
      local k=$(((s + r) % sides))
      bash -c "${prepares[k]}" > /dev/null 2>&1
      # What the preparation wrote (a copied archive, say) reaches the disk before the clock starts, or the
      # timed command's first fsync would pay for it.
      sync
      times[$k,$r]=$(timed "${runs[k]}")
    done
  done
  local line="$name:"
  for ((s = 0; s < sides; s++)); do
    local -a t=()
    for ((r = 0; r < rounds; r++)); do t+=("${times[$s,$r]}"); done
    line+=" ${labels[s]} $(median "${t[@]}") s;"
  done
  for ((s = 1; s < sides; s++)); do
    local -a q=()
    for ((r = 0; r < rounds; r++)); do q+=("$(awk -v a="${times[0,$r]}" -v b="${times[$s,$r]}" 'BEGIN { printf "%.3f", a / b }')"); done
    line+=" ratio to ${labels[s]} $(median "${q[@]}");"
  done
  echo "$line"
}

# The files: 8 x 128 MiB, 32 x 16 MiB in two folders, SMALL files of 64 bytes in 1000 folders, 2,000 small
# files, 2,000 files of 0.2-8 KB.
mkdir big
for i in 1 2 3 4 5 6 7 8; do head -c $((128 << 20)) /dev/urandom > big/f$i.bin; done
mkdir -p mid/a mid/b
for i in $(seq 16); do for d in a b; do head -c $((16 << 20)) /dev/urandom > mid/$d/f$i.bin; done; done
# Many small files are made by one process: a program per file would take minutes.
python3 - "$small" << 'PY'
import os, sys
small = int(sys.argv[1])
per = (small + 999) // 1000
def make(folder, count, size):
    os.makedirs(folder, exist_ok=True)
    for f in range(count):
        with open(f"{folder}/f{f}", "wb") as out:
            out.write(os.urandom(size(f)))
for d in range(1000):
    make(f"tree/d{d}", per, lambda f: 64)
make("few", 2000, lambda f: 64)
make("each", 2000, lambda f: 200 + (f * 7919) % 8000)
for d in range(20):
    make(f"tree20k/d{d}", 1000, lambda f: 64)
PY
"$bench" create base20k.cxa --password pw > /dev/null 2>&1
"$bench" add base20k.cxa tree20k --password pw > /dev/null 2>&1
sync

B=$bench
figure "add 8 x 128 MiB" \
  cofrix "rm -f a.cxa*; $B create a.cxa --password pw" "$B add a.cxa big --password pw" \
  7zz "rm -f a.7z" "7zz a -mx=0 -mhe=on -ppw a.7z big" \
  cp+fsync "rm -rf c" "cp -r big c && sync c/*"
figure "extract that 1 GiB" \
  cofrix "rm -rf out" "$B extract a.cxa out --password pw" \
  7zz "rm -rf out7" "7zz x -y -ppw -oout7 a.7z"
# The cost of each file counts here: 32 of them in 512 MiB.
"$B" create m.cxa --password pw > /dev/null 2>&1
"$B" add m.cxa mid --password pw > /dev/null 2>&1
7zz a -mx=0 -mhe=on -ppw m.7z mid > /dev/null
figure "extract 32 x 16 MiB in two folders" \
  cofrix "rm -rf out" "$B extract m.cxa out --password pw" \
  7zz "rm -rf out7" "7zz x -y -ppw -oout7 m.7z"
rm -rf out out7 mid m.cxa m.7z
# Each round changes the password for real (between pw and qw): the same password would leave every cluster as
# it is stored.
echo pw > a.pw
rekey() { local old new; old=$(cat a.pw); new=$([ "$old" = pw ] && echo qw || echo pw); "$B" passwd a.cxa --password "$old" --new-password "$new" && echo "$new" > a.pw; }
export -f rekey
export B
figure "re-key that 1 GiB" \
  cofrix "" "rekey" \
  cp+fsync "rm -f c.cxa" "cp a.cxa c.cxa && sync c.cxa"
rm -rf out out7 c c.cxa a.pw

# A fragmented archive of 1 GiB: 1,024 files of 1 MiB, every other one deleted, then 512 MiB of big files that
# fill the gaps first.
mkdir -p frag/small frag/fill
python3 -c '
import os
for i in range(1024):
    open(f"frag/small/s{i}", "wb").write(os.urandom(1 << 20))
'
for i in 1 2 3 4; do head -c $((128 << 20)) /dev/urandom > frag/fill/g$i; done
"$B" create frag.cxa --password pw > /dev/null 2>&1
"$B" add frag.cxa frag/small --password pw > /dev/null 2>&1
"$B" delete frag.cxa $(seq -f 'small/s%g' 1 2 1023) --password pw > /dev/null 2>&1
"$B" add frag.cxa frag/fill --password pw > /dev/null 2>&1
cp frag.cxa d.cxa
"$B" defrag d.cxa --password pw 2> /dev/null | sed 's/^/defragmentation /'
sync
figure "defragment that 1 GiB" \
  cofrix "cp frag.cxa d.cxa && sync d.cxa" "$B defrag d.cxa --password pw" \
  cp+fsync "rm -f c.cxa" "cp frag.cxa c.cxa && sync c.cxa"
rm -rf frag frag.cxa d.cxa c.cxa
figure "add $small x 64 B in 1000 folders" \
  cofrix "rm -f s.cxa*; $B create s.cxa --password pw" "$B add s.cxa tree --password pw" \
  7zz "rm -f s.7z" "7zz a -mx=0 -mhe=on -ppw s.7z tree"
figure "list those $small" \
  cofrix "" "$B list s.cxa --password pw" \
  7zz "" "7zz l -ppw s.7z"
figure "add 2,000 small files into 20,000 (beside: into none)" \
  cofrix "rm -f m.cxa*; cp base20k.cxa m.cxa" "$B add m.cxa few --password pw" \
  empty "rm -f e.cxa*; $B create e.cxa --password pw" "$B add e.cxa few --password pw"
figure "add --flush-each 2,000 files (beside: one fsync per 16 KiB write)" \
  cofrix "rm -f f.cxa*; $B create f.cxa --password pw" "$B add f.cxa each --password pw --flush-each" \
  floor "rm -f floor.bin" "dd if=/dev/zero of=floor.bin bs=16k count=2000 oflag=dsync"
rm -rf big tree tree20k few each ./*.cxa ./*.7z floor.bin

mkdir huge
for i in 1 2 3 4; do head -c $((1 << 30)) /dev/urandom; done > huge/g.bin
sync
"$B" create h.cxa --password pw > /dev/null 2>&1
/usr/bin/time -f "%O %M" -o huge.time "$B" add h.cxa huge --password pw > /dev/null 2>&1
read -r blocks peak < huge.time
awk -v b="$blocks" -v p="$peak" 'BEGIN { printf "add one 4 GiB file: %.4f x its size written, peak memory %.1f MiB\n", b * 512 / 4294967296, p / 1024 }'

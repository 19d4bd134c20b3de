#!/usr/bin/env bash
# Runs one test program on an X server of its own, so window tests can run side by side without sharing focus,
# pointer or clipboard. The server picks a free display itself (-displayfd), so starts never race.
#   bash tools/xvfb-test.sh PROGRAM [ARGS...]
set -uo pipefail
command -v Xvfb >/dev/null || { echo "xvfb-test: Xvfb is not installed" >&2; exit 2; }
fifo=$(mktemp -u "${TMPDIR:-/tmp}/xvfb-test.XXXXXX")
mkfifo "$fifo"
log=$(mktemp "${TMPDIR:-/tmp}/xvfb-test.XXXXXX.log")
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$fifo" 2>"$log" &
server=$!
# A busy machine can take long to start the server: wait up to the window tests' one limit (WaitLimit.h).
limit=$(awk -v f="${COFRIX_WAIT_FACTOR:-1}" 'BEGIN { if (f + 0 <= 0) f = 1; printf "%d", 120 * f }')
display=""
read -r -t "$limit" display <"$fifo"
rm -f "$fifo"
if [ -z "$display" ]; then
  kill "$server" 2>/dev/null
  echo "xvfb-test: the X server did not start within $limit s; it wrote:" >&2
  cat "$log" >&2
  rm -f "$log"
  exit 2
fi
rm -f "$log"
# Xvfb can miss a SIGTERM that lands just before it sleeps, and then waits forever: give it five seconds, then
# kill it outright.
cleanup() {
  kill "$server" 2>/dev/null
  local state
  for _ in $(seq 50); do
    state=$(ps -o stat= -p "$server" 2>/dev/null)
    [[ -z $state || $state == Z* ]] && break
    sleep 0.1
  done
  kill -KILL "$server" 2>/dev/null
  wait "$server" 2>/dev/null
}
trap cleanup EXIT
export DISPLAY=":$display"
"$@"

#!/usr/bin/env bash
# Runs one test program on an X server of its own, so window tests can run side by side without sharing focus,
# pointer or clipboard. The server picks a free display itself (-displayfd), so starts never race.
#   bash tools/xvfb-test.sh PROGRAM [ARGS...]
set -uo pipefail
command -v Xvfb >/dev/null || { echo "xvfb-test: Xvfb is not installed" >&2; exit 2; }
fifo=$(mktemp -u "${TMPDIR:-/tmp}/xvfb-test.XXXXXX")
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
server=$!
display=""
read -r -t 30 display <"$fifo"
rm -f "$fifo"
if [ -z "$display" ]; then
  kill "$server" 2>/dev/null
  echo "xvfb-test: the X server did not start" >&2
  exit 2
fi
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

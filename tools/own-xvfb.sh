#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, so that tests which read
# pixels back from the screen share it with no other test's windows.
set -u
numfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$numfile" 2>/dev/null &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$numfile" ] && break
  sleep 0.05
done
num=$(head -n1 "$numfile")
rm -f "$numfile"
if [ -z "$num" ]; then
  kill "$xvfb" 2>/dev/null
  echo "own-xvfb: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$num" XAUTHORITY=/dev/null "$@"
rc=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $rc

#!/bin/sh
# Starts the window program under Wine on the current (virtual) screen,
# waits for its main window, closes it as a user does (Alt+F4 on the focused
# window) and expects the program to end with status 0:
#
#   window_opens_and_closes.sh PROGRAM.exe
#
# Runs inside cmake/run-on-virtual-screen.sh, which provides the screen and
# Wine.
set -eu
program="$1"
caption="Weather Display to Brevlo converter"

wine "$program" &
pid=$!

window=""
tries=0
while [ -z "$window" ]; do
  if ! kill -0 "$pid" 2> /dev/null; then
    echo "the program ended before its window \"$caption\" appeared" >&2
    wait "$pid" || true
    exit 1
  fi
  tries=$((tries + 1))
  if [ "$tries" -gt 120 ]; then
    echo "no window \"$caption\" within 60 seconds" >&2
    kill "$pid" 2> /dev/null || true
    exit 1
  fi
  sleep 0.5
  window="$(xdotool search --onlyvisible --name "^$caption\$" 2> /dev/null | head -n 1)" || true
done
echo "window \"$caption\" is shown ($(xdotool getwindowgeometry "$window" | tr -s '\n ' ' '))"

xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+F4

# The program must end by itself, within 30 seconds.
tries=0
while kill -0 "$pid" 2> /dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -gt 60 ]; then
    echo "the program did not end within 30 seconds of Alt+F4" >&2
    kill "$pid" 2> /dev/null || true
    exit 1
  fi
  sleep 0.5
done
status=0
wait "$pid" || status=$?
echo "the program ended with status $status"
[ "$status" -eq 0 ]

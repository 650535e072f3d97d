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

# within SECONDS CONDITION...: true once the condition holds, checked twice
# a second; false when SECONDS pass first.
within() {
  tries=$(($1 * 2))
  shift
  while ! "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.5
  done
}
window_shown() {
  window="$(xdotool search --onlyvisible --name "^$caption\$" 2> /dev/null | head -n 1)" || true
  [ -n "$window" ] || ! kill -0 "$pid" 2> /dev/null
}
ended() { ! kill -0 "$pid" 2> /dev/null; }

window=""
if ! within 60 window_shown || [ -z "$window" ]; then
  echo "no window \"$caption\" within 60 seconds, or the program ended before showing it" >&2
  kill "$pid" 2> /dev/null || true
  exit 1
fi
echo "window \"$caption\" is shown ($(xdotool getwindowgeometry "$window" | tr -s '\n ' ' '))"

xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+F4

# The program must end by itself.
if ! within 30 ended; then
  echo "the program did not end within 30 seconds of Alt+F4" >&2
  kill "$pid" 2> /dev/null || true
  exit 1
fi
status=0
wait "$pid" || status=$?
echo "the program ended with status $status"
[ "$status" -eq 0 ]

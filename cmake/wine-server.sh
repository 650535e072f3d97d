#!/bin/sh
# Keeps one Wine server running in a prefix while a series of Windows
# programs runs there, one after another or side by side:
#
#   wine-server.sh start WINEPREFIX   # before the series
#   wine-server.sh stop WINEPREFIX    # after it
#
# Debian's wineserver ends the moment its last program ends (it runs with
# -p0), and a program that connects to it just then fails with "wine client
# error:0: recvmsg: Connection reset by peer". A series of short programs
# (each test of a test run is one) meets that moment now and then. A server
# started with -p never ends by itself, so no program can meet it ending.
#
# start first ends a server left in the prefix (one still ending, or one of
# a series that was broken off), then starts the persistent one, and with it
# Wine's own background programs (services.exe and those it starts), which
# then run until stop. Started by the first Windows program, they would keep
# that program's output open to the end, and ctest waits for a test's output
# to close. stop ends the server with every program still running in the
# prefix, and waits until it is gone. The background programs see the
# caller's display (none for tests without one).
set -eu
action="$1"
WINEPREFIX="$2"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
# The server is named after the prefix folder, which must exist; Wine fills
# an empty one when the first program starts.
mkdir -p "$WINEPREFIX"
wineserver -k 2> /dev/null || true
wineserver -w
case "$action" in
  start)
    wineserver -p < /dev/null > /dev/null 2>&1
    "$(command -v wine || command -v wine64)" cmd /c exit < /dev/null > /dev/null 2>&1
    ;;
  stop) ;;
  *)
    echo "wine-server.sh: start or stop, not $action" >&2
    exit 2
    ;;
esac

#!/bin/sh
# Runs a command on a virtual X screen of its own, with Wine set up as the
# tests run it but able to show windows, for the window tests of a cross
# build:
#
#   run-on-virtual-screen.sh WINEPREFIX DPI COMMAND [ARGUMENT...]
#
# The screen's scaling is DPI dots per inch (96 is 100 %, 144 is 150 %),
# which Wine's programs read from the prefix's registry when they start.
# COMMAND runs Windows programs with "wine"; it may drive them with
# xdotool on the same screen. One Wine server serves all its programs
# (cmake/wine-server.sh); before the screen goes away, it is ended with
# every Wine process of this run and waited for, so that none outlives its
# display. Runs that share a prefix must not overlap.
set -eu
WINEPREFIX="$1"
dpi="$2"
shift 2
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
export WD2BREVLO_WINE="$(command -v wine || command -v wine64)"
export WD2BREVLO_WINE_SERVER="$(cd "$(dirname "$0")" && pwd)/wine-server.sh"
exec xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  dpi="$1"
  shift
  "$WD2BREVLO_WINE_SERVER" start "$WINEPREFIX"
  "$WD2BREVLO_WINE" reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f \
    > /dev/null
  status=0
  "$@" || status=$?
  "$WD2BREVLO_WINE_SERVER" stop "$WINEPREFIX"
  exit "$status"
' run-on-virtual-screen "$dpi" "$@"

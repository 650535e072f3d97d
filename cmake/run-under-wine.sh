#!/bin/sh
# Runs a Windows program under Wine, for the tests of a cross build:
#
#   run-under-wine.sh WINEPREFIX PROGRAM [ARGUMENT...]
#
# Quietly, without a display, without offering to install Wine's .NET and
# HTML engines, in the given prefix (which the first run creates).
set -eu
WINEPREFIX="$1"
shift
export WINEPREFIX WINEDEBUG=-all DISPLAY= WINEDLLOVERRIDES="mscoree,mshtml="
wine="$(command -v wine || command -v wine64)"
exec "$wine" "$@"

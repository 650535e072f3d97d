#!/bin/sh
# Runs a Windows program under Wine, for the tests of a cross build:
#
#   run-under-wine.sh WINEPREFIX PROGRAM [ARGUMENT...]
#
# Quietly, without a display, without offering to install Wine's .NET and
# HTML engines, in the given prefix (which the first run creates).
#
# Under a UTF-8 locale whatever the caller's: Wine names files on disk in
# the Unix locale's character set, which in the plain C locale cannot hold
# a name beyond ASCII; and Windows' user locale, which Wine takes from it,
# is then en-US on every machine.
set -eu
WINEPREFIX="$1"
shift
export WINEPREFIX WINEDEBUG=-all DISPLAY= WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
wine="$(command -v wine || command -v wine64)"
exec "$wine" "$@"

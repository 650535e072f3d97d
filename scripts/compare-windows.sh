#!/usr/bin/env bash
# Converts the bundled example logs with the Linux and the Windows build of
# wd2brevlo-cli, the latter under Wine, and compares what they write byte
# for byte: with the default separators, with a comma as decimal and a
# semicolon as list separator (in other output units too), and with the
# Windows build reading its separators from the de-DE locale.
#
#   scripts/compare-windows.sh [LINUX_CLI [WINDOWS_CLI]]
#
# Defaults: build/ci/cli/wd2brevlo-cli and build/mingw/cli/wd2brevlo-cli.exe.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux_cli="$(realpath "${1:-$root/build/ci/cli/wd2brevlo-cli}")"
windows_cli="$(realpath "${2:-$root/build/mingw/cli/wd2brevlo-cli.exe}")"
# Wine as the tests run it, in the Windows build's prefix (created on
# first use), with one Wine server for all the runs (cmake/wine-server.sh).
prefix="$(dirname "$(dirname "$windows_cli")")/wineprefix"
wine=("$root/cmake/run-under-wine.sh" "$prefix")

# Both builds see the same plain locale: "." and "," and English month
# names on Linux, en-US under Wine.
export LC_ALL=C.UTF-8

work="$(mktemp -d)"
trap '"$root/cmake/wine-server.sh" stop "$prefix"; rm -rf "$work"' EXIT
"$root/cmake/wine-server.sh" start "$prefix"
cd "$work"
# A folder name beyond ASCII: the Windows build must take its arguments and
# paths as Unicode.
source_folder="Wetterdaten M$(printf '\xc3\xbc')ller"
cp -r "$root/examples" "$source_folder"

tag=compare-windows
reference=("$linux_cli")
other=("${wine[@]}" "$windows_cli")
other_name=Windows
# shellcheck source=compare-outputs.sh
source "$root/scripts/compare-outputs.sh"

compare default "$source_folder" "" ""
compare comma "$source_folder" \
  "--list-sep ; --decimal-sep , --wind kmh --temp f --pressure in --rain in" \
  "--list-sep ; --decimal-sep , --wind kmh --temp f --pressure in --rain in"
compare de-DE "$source_folder" "--list-sep ; --decimal-sep , --date-sep ." "--locale de-DE"
compare_result

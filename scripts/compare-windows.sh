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

passed=0
failed=0

# compare NAME "LINUX OPTIONS" "WINDOWS OPTIONS"
compare() {
  local name="$1" linux_options="$2" windows_options="$3"
  local status=ok
  # shellcheck disable=SC2086  # the options are words
  "$linux_cli" --quiet --all $linux_options --output "linux-$name" "$source_folder" || status=failed
  local start end
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  "${wine[@]}" "$windows_cli" --quiet --all $windows_options --output "windows-$name" \
    "$source_folder" || status=failed
  end=$(date +%s%N)
  # Every data line of the main logs must be in the monthly logs, so that
  # two empty folders cannot pass as equal.
  local main data_lines=0 written
  for main in "$source_folder"/*lg.txt; do
    data_lines=$((data_lines + $(wc -l < "$main") - 1))
  done
  written=$(cat "linux-$name"/???[0-9][0-9]log.txt 2> /dev/null | wc -l)
  [ "$written" -eq "$data_lines" ] || status=failed
  if [ "$status" = ok ] && diff -r "linux-$name" "windows-$name" > "diff-$name.txt"; then
    passed=$((passed + 1))
    echo "compare-windows: $name: same output, $(find "windows-$name" -type f | wc -l) files," \
      "$written lines in the monthly logs; Windows run $(((end - start) / 1000000)) ms"
  else
    failed=$((failed + 1))
    echo "compare-windows: $name: the outputs differ, a run failed or lines are missing" \
      "($written of $data_lines lines in the monthly logs)"
    head -n 20 "diff-$name.txt" 2> /dev/null || true
  fi
}

compare default "" ""
compare comma "--list-sep ; --decimal-sep , --wind kmh --temp f --pressure in --rain in" \
  "--list-sep ; --decimal-sep , --wind kmh --temp f --pressure in --rain in"
compare de-DE "--list-sep ; --decimal-sep , --date-sep ." "--locale de-DE"

echo "compare-windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

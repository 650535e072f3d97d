#!/usr/bin/env bash
# Checks the Windows download as a user meets it: unpacks the zip into a
# fresh folder whose name is beyond ASCII, checks what it holds, converts
# the bundled examples with the unpacked wd2brevlo-cli.exe under Wine into
# its folder Converted and compares the files byte for byte with the Linux
# build's, then starts the unpacked wd2brevlo.exe on a virtual screen
# (its window must appear, and closing it must end it with status 0).
#
#   scripts/check-windows-zip.sh [LINUX_CLI [ZIP]]
#
# Defaults: build/ci/cli/wd2brevlo-cli and build/mingw/wd2brevlo-*-win64.zip.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux_cli="$(realpath "${1:-$root/build/ci/cli/wd2brevlo-cli}")"
if [ $# -ge 2 ]; then
  zip="$(realpath "$2")"
else
  zip="$(realpath "$root"/build/mingw/wd2brevlo-*-win64.zip)"
fi
# The prefix of the Windows build's window tests (created on first use).
prefix="$(dirname "$zip")/wineprefix-screen"
export LC_ALL=C.UTF-8

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "check-windows-zip: $*" >&2
  failed=1
}

# A folder beyond ASCII, as a user's own folder may be.
folder="$work/Wetterdaten M$(printf '\xc3\xbc')ller"
mkdir "$folder"
unzip -q "$zip" -d "$folder"
top="$folder/$(basename "$zip" .zip)"
[ -d "$top" ] || {
  echo "check-windows-zip: the zip has no folder $(basename "$top")" >&2
  exit 1
}

# What the folder holds: the two programs, the readme and an empty
# Converted, nothing else.
expected="$(printf '%s\n' Converted/ README.txt wd2brevlo-cli.exe wd2brevlo.exe)"
actual="$(cd "$top" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \) | sort)"
[ "$actual" = "$expected" ] || fail "the folder holds"$'\n'"$actual"$'\n'"instead of"$'\n'"$expected"
grep -q $'\r$' "$top/README.txt" || fail "README.txt does not end its lines with CR LF"

# The examples, converted by the unpacked command line into its own
# Converted (the default output folder, relative to the current folder),
# and by the Linux build.
cp -r "$root/examples" "$folder/examples"
"$linux_cli" --quiet --all --output "$work/linux" "$folder/examples/12023lg.txt"
"$root/cmake/wine-server.sh" start "$(dirname "$zip")/wineprefix"
(cd "$top" && "$root/cmake/run-under-wine.sh" "$(dirname "$zip")/wineprefix" \
  ./wd2brevlo-cli.exe --quiet --all "../examples/12023lg.txt") || fail "wd2brevlo-cli.exe failed"
"$root/cmake/wine-server.sh" stop "$(dirname "$zip")/wineprefix"
files=$(find "$work/linux" -type f | wc -l)
if [ "$files" -lt 4 ]; then
  fail "the Linux build wrote only $files files"
elif diff -r "$work/linux" "$top/Converted" > "$work/diff.txt"; then
  echo "check-windows-zip: the unpacked wd2brevlo-cli.exe wrote the same $files files as Linux"
else
  fail "the unpacked wd2brevlo-cli.exe wrote other files than Linux:"
  head -n 20 "$work/diff.txt" >&2
fi

# The unpacked window program starts and ends.
if "$root/cmake/run-on-virtual-screen.sh" "$prefix" 96 \
  sh "$root/app/tests/window_opens_and_closes.sh" "$top/wd2brevlo.exe"; then
  echo "check-windows-zip: the unpacked wd2brevlo.exe showed its window and ended with status 0"
else
  fail "the unpacked wd2brevlo.exe did not show its window or did not end well"
fi

if [ "$failed" -ne 0 ]; then
  echo "check-windows-zip: FAILED" >&2
  exit 1
fi
echo "check-windows-zip: passed"

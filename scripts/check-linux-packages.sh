#!/usr/bin/env bash
# Checks the Linux packages as Debian checks packages and as a user meets
# them, as root:
#   1. lintian on the Debian package of this machine and on the others given:
#      no error and no warning that is not overridden with its reason;
#   2. this machine's package installed with apt-get install ./...deb: the
#      installed wd2brevlo-cli converts the examples as the build's does, its
#      manual page opens with man, and removing the package leaves no file
#      of it behind;
#   3. the portable archive unpacked into a folder whose name has a blank
#      and a letter beyond ASCII: it holds the two programs, the README and
#      an empty Converted, and the unpacked window program, driven as a user
#      drives it, converts as the unpacked command line does
#      (ui/tests/end_to_end.sh).
#
#   scripts/check-linux-packages.sh [BUILD_DIR [OTHER_DEB...]]
#
# BUILD_DIR (default build/package) holds the packages that cpack made.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build/package}")"
shift || true
architecture="$(dpkg --print-architecture)"
deb="$(echo "$build"/wd2brevlo-cli_*_"$architecture".deb)"
archive="$(echo "$build"/wd2brevlo-*-linux-"$architecture".tar.gz)"
export LC_ALL=C.UTF-8

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "check-linux-packages: $*" >&2
  failed=1
}

# --- 1. lintian
for package in "$deb" "$@"; do
  if lintian --fail-on error,warning --info "$package"; then
    echo "check-linux-packages: lintian: $(basename "$package"): no errors, no warnings"
  else
    fail "lintian found errors or warnings in $(basename "$package")"
  fi
done

# --- 2. install, use, remove
cp -r "$root/examples" "$work/examples"
paths="$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$')"
existing="$(for path in $paths; do [ ! -e "$path" ] || echo "$path"; done)"
dpkg-query -W wd2brevlo-cli > /dev/null 2>&1 && apt-get remove -y -qq --purge wd2brevlo-cli
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" > "$work/apt.log" ||
  { cat "$work/apt.log" >&2; exit 1; }
"$build/cli/wd2brevlo-cli" --quiet --all --output "$work/built" "$work/examples"
if [ "$(command -v wd2brevlo-cli)" != /usr/bin/wd2brevlo-cli ]; then
  fail "the installed wd2brevlo-cli is not the one on the PATH"
elif ! wd2brevlo-cli --quiet --all --output "$work/installed" "$work/examples"; then
  fail "the installed wd2brevlo-cli failed"
elif [ "$(find "$work/built" -type f | wc -l)" -lt 4 ] ||
  ! diff -r "$work/built" "$work/installed" > "$work/diff.txt"; then
  fail "the installed wd2brevlo-cli wrote other files than the build's:"
  head -n 20 "$work/diff.txt" >&2
else
  echo "check-linux-packages: the installed wd2brevlo-cli converted the examples as the build's"
fi
# A minimal Debian may be told to leave manual pages out
# (/etc/dpkg/dpkg.cfg.d/excludes); then say so.
if MANWIDTH=80 man wd2brevlo-cli > "$work/man.txt" 2> "$work/man-error.txt" &&
  grep -q "^EXIT STATUS" "$work/man.txt"; then
  echo "check-linux-packages: man wd2brevlo-cli opens ($(wc -l < "$work/man.txt") lines)"
else
  fail "man wd2brevlo-cli did not open: $(cat "$work/man-error.txt")" \
    "$(grep -hs 'path-exclude.*man' /etc/dpkg/dpkg.cfg.d/* || true)"
fi
apt-get remove -y -qq --purge wd2brevlo-cli > "$work/apt.log"
left=""
for path in $paths; do
  if [ -e "$path" ] && ! grep -qx "$path" <<< "$existing"; then left+=" $path"; fi
done
if [ -n "$left" ]; then
  fail "removing the package left behind:$left"
else
  echo "check-linux-packages: removing the package left no file of it behind"
fi

# --- 3. the portable archive
folder="$work/Wetter daten M$(printf '\xc3\xbc')ller"
mkdir "$folder"
tar -xzf "$archive" -C "$folder"
top="$folder/$(basename "$archive" .tar.gz)"
expected="$(printf '%s\n' Converted/ README.txt wd2brevlo wd2brevlo-cli)"
actual="$(cd "$top" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \) | sort)"
[ "$actual" = "$expected" ] || fail "the archive holds"$'\n'"$actual"$'\n'"instead of"$'\n'"$expected"
if ldd "$top/wd2brevlo" | grep -q "not found"; then
  fail "the unpacked wd2brevlo misses libraries: $(ldd "$top/wd2brevlo" | grep "not found")"
fi
status=0
bash "$root/ui/tests/end_to_end.sh" "$top/wd2brevlo" "$top/wd2brevlo-cli" "$work/examples" \
  --in-place || status=$?
if [ "$status" -eq 0 ]; then
  echo "check-linux-packages: the unpacked window program started and converted"
else
  fail "the unpacked window program failed its check (status $status)"
fi

if [ "$failed" -ne 0 ]; then
  echo "check-linux-packages: FAILED" >&2
  exit 1
fi
echo "check-linux-packages: passed"

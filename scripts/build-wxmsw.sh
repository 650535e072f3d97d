#!/usr/bin/env bash
# Builds wxWidgets for Windows (the MSW port) with the MinGW-w64 compilers,
# as static libraries, for the Windows build of the window program, and
# installs it into a cache folder outside the clone:
#
#   ${XDG_CACHE_HOME:-$HOME/.cache}/wd2brevlo/wxmsw-<version>-<key>
#
# where <key> is made from scripts/wxmsw-options.txt (the build options).
# scripts/wxmsw-unlinked.txt leaves out the libraries that the window program
# does not link; it does not enter the key (the file says why).
# The mingw preset finds it there (cmake/CrossBuildDependencies.cmake
# computes the same folder). A folder that exists is complete: the build
# installs into a temporary folder that is renamed only at the end, so a
# run that fails or is interrupted leaves nothing that a later run takes
# for a finished build. Running it again when the folder exists does
# nothing; --print-prefix prints the folder and builds nothing.
#
# The sources are Debian's (the package wxwidgets3.2), fetched with
# apt-get source from the archive this machine installs its packages from.
# The machine's apt configuration is left alone: a private sources list of
# deb-src entries for the same archives, suites and keyrings, and a private
# lists folder, serve this script's own apt-get update and apt-get source,
# which check the archive's signatures and the files' checksums as usual.
set -euo pipefail
cd "$(dirname "$0")/.."

wx_source_package=wxwidgets3.2
wx_debian_version=3.2.2+dfsg-2
wx_version=3.2.2
options_file=scripts/wxmsw-options.txt
unlinked_file=scripts/wxmsw-unlinked.txt
triplet=x86_64-w64-mingw32
jobs=${WD2BREVLO_BUILD_JOBS:-2}

die() {
  echo "build-wxmsw: $*" >&2
  exit 1
}

key=$(sha256sum "$options_file" | cut -c1-12)
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/wd2brevlo"
prefix="$cache_root/wxmsw-$wx_version-$key"

if [ "${1:-}" = "--print-prefix" ]; then
  echo "$prefix"
  exit 0
fi
[ $# -eq 0 ] || die "usage: $0 [--print-prefix]"

if [ -d "$prefix" ]; then
  echo "build-wxmsw: wxWidgets for Windows is built already in $prefix"
  exit 0
fi

for tool in apt-get dpkg-source cmake ninja "$triplet-gcc-posix" "$triplet-g++-posix" \
  "$triplet-windres" flock; do
  command -v "$tool" >/dev/null || die "$tool is missing (run scripts/install-deps.sh)"
done

mkdir -p "$cache_root"
# One build at a time: a second run waits, then finds the folder built.
exec 9>"$cache_root/wxmsw.lock"
flock 9
if [ -d "$prefix" ]; then
  echo "build-wxmsw: wxWidgets for Windows is built already in $prefix"
  exit 0
fi

work="$cache_root/wxmsw-$wx_version-$key.work"
partial="$prefix.partial"
rm -rf "$work" "$partial"
# Whatever way this run ends, the sources, the build and a partial
# installation go; only a finished installation is renamed into place.
trap 'rm -rf "$work" "$partial"' EXIT
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/source"

# deb-src entries for every deb entry of the machine's sources, with the
# same archive, suites, components and keyring.
sources="$work/apt/sources.list.d"
mkdir -p "$sources"
found=0
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] || continue
  sed -E 's/^Types:.*$/Types: deb-src/' "$f" >"$sources/$(basename "$f")"
  found=1
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -e "$f" ] || continue
  sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" >"$sources/$(basename "$f")"
  [ -s "$sources/$(basename "$f")" ] && found=1
done
[ "$found" = 1 ] || die "no Debian archive is configured in /etc/apt to fetch the sources from"

apt_options=(
  -o "Dir::Etc::SourceList=/dev/null"
  -o "Dir::Etc::SourceParts=$sources"
  -o "Dir::State::Lists=$work/apt/lists"
  -o "Dir::Cache=$work/apt/cache"
  -o "Dir::Cache::pkgcache="
  -o "Dir::Cache::srcpkgcache="
)
echo "build-wxmsw: fetching the sources of $wx_source_package $wx_debian_version"
if ! apt-get "${apt_options[@]}" -qq update ||
  ! (cd "$work/source" &&
    apt-get "${apt_options[@]}" -q source "$wx_source_package=$wx_debian_version"); then
  die "could not fetch the sources of $wx_source_package $wx_debian_version with apt-get source" \
    "(is the Debian archive in /etc/apt reachable, and does it still carry that version?)"
fi
src="$work/source/$wx_source_package-${wx_debian_version%-*}"
[ -f "$src/CMakeLists.txt" ] || die "the sources unpacked, but not into $src"

options=()
while IFS= read -r line; do
  case "$line" in "" | "#"*) continue ;; esac
  options+=("$line")
done < <(cat "$options_file" "$unlinked_file")

echo "build-wxmsw: building wxWidgets $wx_version for Windows with $jobs jobs (about ten minutes of processor time)"
start=$(date +%s)
cmake -S "$src" -B "$work/build" -G Ninja \
  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
  -DCMAKE_C_COMPILER="$triplet-gcc-posix" -DCMAKE_CXX_COMPILER="$triplet-g++-posix" \
  -DCMAKE_RC_COMPILER="$triplet-windres" \
  -DCMAKE_FIND_ROOT_PATH="/usr/$triplet" \
  -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
  -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$partial" \
  "${options[@]}"
cmake --build "$work/build" -j "$jobs"
cmake --install "$work/build"
mv "$partial" "$prefix"
echo "build-wxmsw: built in $(($(date +%s) - start)) s, installed into $prefix"

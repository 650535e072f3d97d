#!/usr/bin/env bash
# Installs from Debian's packages what a task of wd2brevlo needs, as root (or
# through sudo), and the Debian packages named after it, which other scripts
# need besides. Installs only the packages that are missing.
#
#   scripts/install-deps.sh [cli|gui|all] [PACKAGE...]
#
#   cli  building the command line (scripts/run-example.sh): the compiler,
#        CMake, Ninja and CLI11; works on Debian 12, Ubuntu and Raspberry Pi
#        OS of every architecture
#   gui  building the window program as well: adds wxWidgets for GTK and Xlib
#   all  (the default) building and testing everything (scripts/test.sh):
#        adds GoogleTest, Xvfb and the window tests' tools, clang for the
#        fuzz targets, the Windows build (MinGW-w64, Wine), the Linux
#        packages' checks and the ARM builds (cross compilers, qemu-user, and
#        the arm64 and armhf architectures added to dpkg for the targets'
#        runtime libraries); for Debian 12 on amd64 (x86_64) only
set -euo pipefail

profile=all
case "${1:-}" in cli | gui | all)
  profile="$1"
  shift
  ;;
esac

packages=(build-essential cmake ninja-build libcli11-dev)
# The window program links Xlib as well (which wxWidgets' own packages bring).
if [ "$profile" != cli ]; then packages+=(libwxgtk3.2-dev libx11-dev); fi
foreign_architectures=()
if [ "$profile" = all ]; then
  if [ "$(dpkg --print-architecture)" != amd64 ]; then
    echo "install-deps: the full set (the Windows and ARM cross builds) is made for Debian 12" \
      "on amd64; here install-deps.sh cli or gui installs what building the programs needs" >&2
    exit 1
  fi
  foreign_architectures=(arm64 armhf)
  packages+=(
    pkg-config libgtest-dev libgmock-dev xvfb xauth
    # The window program's end-to-end test: a window manager, and the tools
    # that press keys on its windows and read their properties.
    openbox xdotool x11-utils
    # The Windows build: the MinGW-w64 cross compilers and tools (windres),
    # GoogleTest's sources to build it for Windows, and Wine to run the tests.
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest wine wine64
    # wxWidgets for Windows, built from Debian's sources (apt-get source), and
    # the window program's tests under Wine: Wine's own fonts (its stand-in
    # for Windows' dialog font, Tahoma) and unzip, which unpacks the download;
    # xdotool (above) finds and drives the windows there too.
    dpkg-dev fonts-wine unzip
    clang libclang-rt-14-dev
    # The Linux packages and the ARM builds: lintian and man-db check the
    # packages; Debian's cross compilers build for arm64 and armhf, qemu-user
    # runs their tests with the targets' own C and C++ runtimes (foreign
    # architectures, added below), from which dpkg-shlibdeps also computes
    # the packages' dependencies.
    lintian man-db crossbuild-essential-arm64 crossbuild-essential-armhf qemu-user
    libc6:arm64 libstdc++6:arm64 libc6:armhf libstdc++6:armhf
  )
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "install-deps: installing ${missing[*]}"
for architecture in "${foreign_architectures[@]}"; do
  dpkg --print-foreign-architectures | grep -qx "$architecture" ||
    $sudo dpkg --add-architecture "$architecture"
done
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs what building and testing wd2brevlo needs on Debian 12, as root
# (or through sudo), and the Debian packages named as arguments, which other
# scripts need besides. Installs only the packages that are missing. clang
# and its runtime libraries build and run the fuzz targets (scripts/fuzz.sh).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libcli11-dev
  libwxgtk3.2-dev xvfb xauth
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
  # runs their tests, and the targets' C and C++ runtimes (foreign
  # architectures, added below) let dpkg-shlibdeps compute the packages'
  # dependencies.
  lintian man-db crossbuild-essential-arm64 crossbuild-essential-armhf qemu-user
  libc6:arm64 libstdc++6:arm64 libc6:armhf libstdc++6:armhf
  "$@"
)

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
for architecture in arm64 armhf; do
  dpkg --print-foreign-architectures | grep -qx "$architecture" ||
    $sudo dpkg --add-architecture "$architecture"
done
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build
# with warnings as errors (the Release build that the Linux packages are
# made from), then the address and undefined-behaviour sanitizer build, then
# each fuzz target for a short while, then the Windows build (MinGW-w64) of
# both programs with its tests under Wine (wxWidgets for Windows built
# first, or taken from its cache), its output compared with the Linux
# build's, and the Windows download (the zip) made and checked; then the
# Linux packages, and the arm64 and armhf builds with all their tests under
# qemu-user, their output compared with the Linux build's, and their
# packages; at last every package checked.
#
# Each stage starts with a line "== <stage>" and ends with
# "== <stage>: <seconds> s"; the last lines list every stage's seconds and
# the total, also when a stage failed.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_names=()
stage_seconds=()
stage_start=
run_start=$(date +%s)

# Ends the stage in hand, if any, with its time.
end_stage() {
  [ -n "$stage_start" ] || return 0
  local seconds=$(($(date +%s) - stage_start))
  stage_seconds+=("$seconds")
  echo "== ${stage_names[-1]}: $seconds s"
  stage_start=
}

# stage NAME: ends the stage in hand and starts NAME.
stage() {
  end_stage
  stage_names+=("$1")
  stage_start=$(date +%s)
  echo "== $1"
}

print_times() {
  local status=$?
  end_stage
  echo "== stage times"
  local i
  for i in "${!stage_seconds[@]}"; do
    printf '%6d s  %s\n' "${stage_seconds[i]}" "${stage_names[i]}"
  done
  printf '%6d s  total%s\n' $(($(date +%s) - run_start)) \
    "$([ "$status" -eq 0 ] || echo ", failed in: ${stage_names[-1]}")"
}
trap print_times EXIT

stage "install what is missing"
bash scripts/install-deps.sh all

for preset in ci sanitize; do
  stage "$preset build and tests"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

stage "fuzz"
bash scripts/fuzz.sh

stage "wxWidgets for Windows (built once, then taken from its cache)"
bash scripts/build-wxmsw.sh

stage "mingw build (Windows) and tests under Wine"
cmake --preset mingw
cmake --build --preset mingw
ctest --preset mingw

stage "Windows and Linux outputs compared"
bash scripts/compare-windows.sh build/ci/cli/wd2brevlo-cli build/mingw/cli/wd2brevlo-cli.exe

stage "the Windows download"
(cd build/mingw && cpack)
bash scripts/check-windows-zip.sh build/ci/cli/wd2brevlo-cli build/mingw/wd2brevlo-*-win64.zip

# The ci build above is the Release build with warnings as errors that the
# Linux packages are made from.
stage "the Linux packages"
(cd build/ci && cpack -G DEB && cpack -G TGZ)

# Each ARM build runs all its tests under qemu-user, with the target's own
# C and C++ runtimes, and its command line converts as the PC's does.
for preset in arm64 armhf; do
  stage "$preset build, tests under qemu-user, output compared, package"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  bash scripts/compare-arm.sh build/ci/cli/wd2brevlo-cli "build/$preset/cli/wd2brevlo-cli"
  (cd "build/$preset" && cpack -G DEB)
done

stage "the Linux packages checked"
bash scripts/check-linux-packages.sh build/ci build/arm64/wd2brevlo-cli_*_arm64.deb \
  build/armhf/wd2brevlo-cli_*_armhf.deb

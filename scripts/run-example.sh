#!/usr/bin/env bash
# Installs what is missing, builds the command-line converter and converts
# the bundled example logs into ./Converted.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DWD2BREVLO_BUILD_TESTS=OFF -DWD2BREVLO_BUILD_GUI=OFF > /dev/null
cmake --build "$root/build/release" --target wd2brevlo-cli
"$root/build/release/cli/wd2brevlo-cli" --all --source us --output Converted "$root/examples"

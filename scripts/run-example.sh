#!/usr/bin/env bash
# Installs what is missing, builds the command-line converter and converts
# the bundled example logs into ./Converted. Options given to it go to the
# command line: run it again with --replace to rebuild what it wrote.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/install-deps.sh" cli
(cd "$root" && cmake --preset release > /dev/null &&
  cmake --build --preset release --target wd2brevlo-cli)
"$root/build/release/cli/wd2brevlo-cli" --all --source us --output Converted "$@" "$root/examples"

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build
# with warnings as errors, then the address and undefined-behaviour
# sanitizer build, then each fuzz target for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

for preset in ci sanitize; do
  echo "== $preset build"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

echo "== fuzz"
bash scripts/fuzz.sh

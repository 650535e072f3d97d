#!/usr/bin/env bash
# Takes pictures of the window program's two windows on a virtual screen and
# writes them to docs/screenshots/main-window.png and progress-window.png.
# Installs what is missing, builds the window tests (whose --screenshots mode
# opens the windows and photographs them with ImageMagick's import) and runs
# them under Xvfb. The virtual screen has no window manager, so the pictures
# show the windows' client areas; title bars are the desktop's to draw.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/install-deps.sh" imagemagick

cd "$root"
cmake --preset default > /dev/null
cmake --build --preset default --target ui_tests
mkdir -p docs/screenshots
xvfb-run -a -s "-screen 0 1024x768x24" \
  "$root/build/default/ui/ui_tests" --screenshots="$root/docs/screenshots"

#!/usr/bin/env bash
# Takes pictures of the Windows build of the window program under Wine, at
# 100 % (96 dpi) and 150 % (144 dpi) scaling, and writes them to
# docs/screenshots/windows-{main,progress}-window-{96,144}dpi.png.
#
# The program runs in a portable folder of its own, in Wine's virtual
# desktop (which draws the windows' frames as Windows does), on a virtual
# screen, and is driven from the keyboard as a user would: Tab to Select,
# the file dialog, December of a generated year with both companions, Save;
# the progress window is photographed during that run, showing the longest
# names a run shows. Needs the mingw build
# (build/mingw/app/wd2brevlo.exe) and ImageMagick.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh" imagemagick
program="$root/build/mingw/app/wd2brevlo.exe"
[ -f "$program" ] || {
  echo "screenshots-windows: build the mingw preset first ($program is missing)" >&2
  exit 1
}
out="$root/docs/screenshots"
mkdir -p "$out"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/portable/Converted" "$work/logs"
cp "$program" "$work/portable/"
# A year of one-minute US main logs, long enough for the progress window to
# be seen, and December's companions.
bash "$root/scripts/station-logs.sh" "$work/logs" $(seq 1 12)

session="$work/session.sh"
cat > "$session" << 'SESSION'
set -eu
portable="$1" logs="$2" main="$3" progress="$4"
key() { xdotool key --clearmodifiers "$@"; sleep 0.7; }
# The desktop (1280x1000 at the screen's top left) has a background of one
# colour: trimming it leaves the windows.
shoot() {
  import -window root "$1.full.png"
  background="$(convert "$1.full.png" -format '%[pixel:p{1279,999}]' info:)"
  convert "$1.full.png" -crop 1280x1000+0+0 +repage -bordercolor "$background" -border 1 \
    -trim +repage "$1"
  rm "$1.full.png"
}
cd "$portable"
wine explorer "/desktop=wd2brevlo,1280x1000" wd2brevlo.exe &
sleep 8
desktop="$(xdotool search --name 'wd2brevlo - Wine desktop' | head -n 1)"
xdotool windowfocus --sync "$desktop" 2> /dev/null || true
# Exit has the focus; Tab twice reaches Select.
key Tab Tab space
sleep 3
# The logs appear as C:\WDlogs, a station's folder rather than this
# machine's temporary one.
ln -sfn "$logs" "$WINEPREFIX/drive_c/WDlogs"
xdotool type --delay 20 'C:\WDlogs\122023lg.txt'
key Return
shoot "$main"
# From Select to Save.
key Tab
xdotool key space
sleep 2
shoot "$progress"
# Wait for the end of the run, then close the program.
sleep 20
key alt+F4
rm -f "$WINEPREFIX/drive_c/WDlogs"
SESSION

for dpi in 96 144; do
  rm -f "$work"/portable/Converted/*
  "$root/cmake/run-on-virtual-screen.sh" "$root/build/mingw/wineprefix-screen" "$dpi" \
    sh "$session" "$work/portable" "$work/logs" \
    "$out/windows-main-window-${dpi}dpi.png" "$out/windows-progress-window-${dpi}dpi.png"
  echo "screenshots-windows: $dpi dpi: $(ls "$work"/portable/Converted | wc -l) files in Converted when the program was closed"
done
ls -l "$out"/windows-*.png

#!/usr/bin/env bash
# Takes pictures of the Windows build of the window program under Wine, at
# 100 % (96 dpi) and 150 % (144 dpi) scaling, and writes them to
# docs/screenshots/windows-{main,progress}-window-{96,144}dpi.png; then of
# the message after a run, at 96, 120, 144 and 192 dpi: the warning after
# all of 1, 12, 24 and 120 US main logs were converted as metric, and the
# message after all of 120 damaged main logs were converted, each log
# giving a problem. Of these, docs/screenshots/ gets
# windows-units-warning-120-logs-{96,192}dpi.png and
# windows-problems-144dpi.png; with a folder as its argument, the script
# writes every message picture there too, as the whole virtual screen.
#
#   scripts/screenshots-windows.sh [EVERY_MESSAGE_FOLDER]
#
# The program runs in a portable folder of its own, in Wine's virtual
# desktop (1280x1000, which draws the windows' frames as Windows does), on a
# virtual screen, and is driven from the keyboard as a user would: Tab to
# Select, the file dialog, a main log, Save; the progress window is
# photographed during a run of December of a generated year with both
# companions, showing the longest names a run shows. Needs the mingw build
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

# What both sessions do: keys pressed as a user presses them, and the
# program started from C:\wd2brevlo in Wine's virtual desktop with a main
# log of C:\WDlogs (the folders of a station's computer rather than this
# machine's temporary ones) chosen through Select and the file dialog.
cat > "$work/desktop.sh" << 'SESSION'
key() { xdotool key --clearmodifiers "$@"; sleep 0.7; }
# start PORTABLE LOGS MAIN_LOG: Select keeps the focus.
start() {
  ln -sfn "$1" "$WINEPREFIX/drive_c/wd2brevlo"
  ln -sfn "$2" "$WINEPREFIX/drive_c/WDlogs"
  wine explorer "/desktop=wd2brevlo,1280x1000" 'C:\wd2brevlo\wd2brevlo.exe' &
  sleep 8
  desktop="$(xdotool search --name 'wd2brevlo - Wine desktop' | head -n 1)"
  xdotool windowfocus --sync "$desktop" 2> /dev/null || true
  # Exit has the focus; Tab twice reaches Select.
  key Tab Tab space
  sleep 3
  xdotool type --delay 20 "C:\\WDlogs\\$3"
  key Return
}
# Closes the program, which ends the session.
stop() {
  key alt+F4
  rm -f "$WINEPREFIX/drive_c/wd2brevlo" "$WINEPREFIX/drive_c/WDlogs"
}
SESSION

# trim SCREEN PICTURE: the desktop (1280x1000 at the screen's top left) has
# a background of one colour, and trimming it leaves the windows.
trim() {
  local background
  background="$(convert "$1" -format '%[pixel:p{1279,999}]' info:)"
  convert "$1" -crop 1280x1000+0+0 +repage -bordercolor "$background" -border 1 -trim +repage "$2"
}

session="$work/session.sh"
cat > "$session" << 'SESSION'
set -eu
. "$(dirname "$0")/desktop.sh"
start "$1" "$2" 122023lg.txt
import -window root "$3"
# From Select to Save.
key Tab
xdotool key space
sleep 2
import -window root "$4"
# Wait for the end of the run, then close the program.
sleep 20
stop
SESSION

for dpi in 96 144; do
  rm -f "$work"/portable/Converted/*
  "$root/cmake/run-on-virtual-screen.sh" "$root/build/mingw/wineprefix-screen" "$dpi" \
    sh "$session" "$work/portable" "$work/logs" "$work/main.png" "$work/progress.png"
  trim "$work/main.png" "$out/windows-main-window-${dpi}dpi.png"
  trim "$work/progress.png" "$out/windows-progress-window-${dpi}dpi.png"
  echo "screenshots-windows: $dpi dpi: $(ls "$work"/portable/Converted | wc -l) files in Converted when the program was closed"
done

# The message after a run over a whole folder: COUNT main logs of three
# lines each, month after month from January 2014, US units; with DAMAGED,
# the second line of each is cut short, which ends that month.
write_logs() {
  local folder="$1" count="$2" damaged="$3" i
  rm -rf "$folder"
  mkdir -p "$folder"
  for ((i = 0; i < count; i++)); do
    awk -v month=$((i % 12 + 1)) -v year=$((2014 + i / 12)) -v damaged="$damaged" 'BEGIN {
      printf "day month year hour minute temperature humidity dewpoint barometer windspeed" \
             " gustspeed direction rainlastmin dailyrain monthlyrain yearlyrain heatindex\r\n"
      for (m = 0; m < 3; m++)
        if (damaged && m == 1) printf " 1 %2d %4d  0  1\r\n", month, year
        else printf " 1 %2d %4d  0 %2d  50.0  80  44.1 29.953  4.3 10.7 180  0.000  0.000" \
                    "  0.000  0.000  50.0\r\n", month, year, m
    }' > "$folder/$((i % 12 + 1))$((2014 + i / 12))lg.txt"
  done
}

message="$work/message.sh"
cat > "$message" << 'SESSION'
set -eu
. "$(dirname "$0")/desktop.sh"
units="$3"
start "$1" "$2" 12014lg.txt
# From Select: Save, the four Brevlo unit groups, the check box (ticked),
# WD units (Metric when asked), then round to Save again.
key Tab Tab Tab Tab Tab Tab space Tab
[ "$units" = metric ] && key Down
key Tab Tab Tab Tab space
sleep 10
import -window root "$4"
# The message's OK has the focus: Enter closes it.
key Return
stop
SESSION

every="${1:-}"
[ -z "$every" ] || mkdir -p "$every"
# shot NAME DPI UNITS: the message of a run over $work/logs, as the whole
# screen in $every and trimmed in docs/screenshots when NAME is one kept.
shot() {
  local name="$1" dpi="$2" units="$3" screen="$work/$1-$2dpi.png"
  rm -rf "$work/portable/Converted"
  mkdir "$work/portable/Converted"
  "$root/cmake/run-on-virtual-screen.sh" "$root/build/mingw/wineprefix-screen" "$dpi" \
    sh "$message" "$work/portable" "$work/logs" "$units" "$screen"
  [ -z "$every" ] || cp "$screen" "$every/"
  case "$name-${dpi}dpi" in
    units-warning-120-logs-96dpi | units-warning-120-logs-192dpi | problems-144dpi)
      trim "$screen" "$out/windows-$name-${dpi}dpi.png"
      ;;
  esac
}
for logs in 1 12 24 120; do
  write_logs "$work/logs" "$logs" 0
  for dpi in 96 120 144 192; do shot "units-warning-$logs-logs" "$dpi" metric; done
done
write_logs "$work/logs" 120 1
for dpi in 96 120 144 192; do shot problems "$dpi" us; done
echo "screenshots-windows: the errorlog.txt of the last run has $(wc -l < "$work/portable/Converted/errorlog.txt") lines"
ls -l "$out"/windows-*.png

#!/usr/bin/env bash
# Films the first half second of the progress window, run after run, and
# judges every frame: the window must never be on screen unpainted.
#
#   scripts/progress-window-frames.sh [windows|gtk|both] [STARTS [SAVES]]
#
# The real window program runs on a virtual screen of its own, the Windows
# build (build/mingw/app/wd2brevlo.exe) under Wine in its virtual desktop,
# the GTK build (build/default/app/wd2brevlo) with openbox, at 96, 120, 144
# and 192 dpi (DPIS="..." to choose; GTK scales its fonts by dpi/96). It is
# driven from the keyboard as a user drives it: Tab to Select, the real file
# dialog, December of two generated months with both companions, the
# all-files box, Save. Each dpi starts the program STARTS times (default 4) and saves
# SAVES times in each (default 3), so that the window is judged both when it
# is shown the first time and when it is shown again. Each Save is pressed
# by scripts/progress-window-frames.c, which grabs the screen (MIT-SHM) as
# fast as it can for 500 ms from the key press, asks the X server with each
# frame whether the progress window is viewable, and judges each frame that
# shows it against the painted window 0.7 s after Save and against what lay
# beneath: see-through, black squares, or unpainted (that file's head says
# how). Writes the frames judged bad and a few others as PNGs, and a table,
# under OUT (default /tmp/progress-window-frames), and prints for each dpi
# the runs, frames judged and bad frames. Exits 1 when any frame was bad.
# WINDOWS_PROGRAM or GTK_PROGRAM name another program file to film, PREFIX
# another Wine prefix than the window tests' (two runs at a time need two).
# Takes about five minutes a dpi under Wine and one with GTK (the default
# runs); not part of the test run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
platforms="${1:-both}"
starts="${2:-4}"
saves="${3:-3}"
dpis="${DPIS:-96 120 144 192}"
out="${OUT:-/tmp/progress-window-frames}"
bash "$root/scripts/install-deps.sh" libx11-dev libxext-dev libpng-dev > /dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
gcc -O2 -o "$work/frames" "$root/scripts/progress-window-frames.c" -lX11 -lXext -lpng
# Two months of one-minute US main logs, so that a run of every month
# outlasts the reference frame, and December's companions.
bash "$root/scripts/station-logs.sh" "$work/logs" 11 12

# The session on the virtual screen: runs the program STARTS times and films
# SAVES runs in each. Arguments: platform, dpi, program folder, logs folder,
# the capture tool, the results folder, STARTS, SAVES.
session="$work/session.sh"
cat > "$session" << 'SESSION'
set -eu
platform="$1" dpi="$2" program="$3" logs="$4" frames="$5" results="$6" starts="$7" saves="$8"
key() { xdotool key --clearmodifiers "$@"; sleep 0.5; }
shown() { xdotool search --onlyvisible --name "^$1\$" > /dev/null 2>&1; }
# wait_for SECONDS COMMAND...: until COMMAND succeeds, at most SECONDS.
wait_for() {
  local deadline=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
main="Weather Display to Brevlo converter"
for start in $(seq 1 "$starts"); do
  cd "$program"
  if [ "$platform" = windows ]; then
    wine explorer "/desktop=wd2brevlo,1280x1000" wd2brevlo.exe > /dev/null 2>&1 &
  else
    ./wd2brevlo > /dev/null 2>&1 &
  fi
  pid=$!
  wait_for 30 shown "$main"
  sleep 2
  if [ "$platform" = windows ]; then
    xdotool windowfocus --sync "$(xdotool search --name 'wd2brevlo - Wine desktop' | head -n 1)" \
      2> /dev/null || true
    ln -sfn "$logs" "$WINEPREFIX/drive_c/WDlogs"
    file='C:\WDlogs\122023lg.txt'
  else
    xdotool windowactivate --sync "$(xdotool search --onlyvisible --name "^$main\$" | head -n 1)"
    file="$logs/122023lg.txt"
  fi
  # From Exit over the WD file box to Select, the file dialog.
  key Tab Tab space
  if [ "$platform" = windows ]; then sleep 2; else wait_for 20 shown Open; sleep 1; key ctrl+l; fi
  xdotool type --delay 20 "$file"
  key Return
  sleep 1
  # From Select over Save and the four unit groups to the all-files box,
  # and back to Save.
  key Tab Tab Tab Tab Tab Tab space
  key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
  for save in $(seq 1 "$saves"); do
    run="$results/start$start-save$save"
    mkdir -p "$run"
    rm -rf "$program/Converted"
    mkdir "$program/Converted"
    "$frames" "$run" "Processing..." "$dpi" 500 xdotool key space > "$run/verdict.txt" || true
    echo "$platform $dpi dpi, start $start, save $save: $(cat "$run/verdict.txt")"
    # The capture returns once the run has ended.
    sleep 1
  done
  key alt+F4
  wait_for 20 sh -c "! kill -0 $pid 2> /dev/null" || kill "$pid"
  wait "$pid" 2> /dev/null || true
done
SESSION

summary="$work/summary"
: > "$summary"
for platform in windows gtk; do
  [ "$platforms" = both ] || [ "$platforms" = "$platform" ] || continue
  for dpi in $dpis; do
    results="$out/$platform-${dpi}dpi"
    rm -rf "$results" "$work/program"
    mkdir -p "$results" "$work/program/Converted"
    if [ "$platform" = windows ]; then
      cp "${WINDOWS_PROGRAM:-$root/build/mingw/app/wd2brevlo.exe}" "$work/program/wd2brevlo.exe"
      "$root/cmake/run-on-virtual-screen.sh" "${PREFIX:-$root/build/mingw/wineprefix-screen}" "$dpi" \
        bash "$session" windows "$dpi" "$work/program" "$work/logs" "$work/frames" "$results" \
        "$starts" "$saves"
    else
      cp "${GTK_PROGRAM:-$root/build/default/app/wd2brevlo}" "$work/program/wd2brevlo"
      GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory \
        GDK_DPI_SCALE="$(awk -v dpi="$dpi" 'BEGIN { print dpi / 96 }')" \
        xvfb-run -a -s "-screen 0 1280x1024x24" sh -c \
        'openbox --sm-disable > /dev/null 2>&1 & sleep 1; bash "$@"' session \
        "$session" gtk "$dpi" "$work/program" "$work/logs" "$work/frames" "$results" \
        "$starts" "$saves"
    fi
    cat "$results"/*/verdict.txt | awk -v label="$platform $dpi dpi" '
      /^frames/ { runs++; judged += $4; bad += $6; unclear += $8; if ($6 > 0) badRuns++ }
      !/^frames/ { missed++ }
      END { printf "%s: %d runs filmed (%d without the window), %d frames judged, %d bad (in %d runs), %d unclear\n",
                   label, runs, missed, judged, bad, badRuns, unclear }' | tee -a "$summary"
  done
done
echo
cat "$summary"
! grep -qv ' 0 bad' "$summary"

#!/usr/bin/env bash
# The window program as a user meets it: on a virtual screen of its own with a
# window manager (openbox), driven only by key presses on its real windows
# (xdotool), the real file dialog included.
#   1. Select a month through the file dialog, choose other Brevlo units and
#      every month of its folder, Save, and watch the progress window come
#      and go; the output must equal the command line's for the same units,
#      and no message may follow.
#   2. Select a companion log instead: Save must end in a message box, since
#      the run wrote a problem to the error log.
#   3. Convert a US month with Metric chosen as the WD units: the run writes
#      no problem, but a message box must say that the units look wrong.
#   4. Enter in the WD file box closes the program (Exit is the default).
# Usage: end_to_end.sh WD2BREVLO WD2BREVLO_CLI EXAMPLES_DIR [--in-place]
# The program runs from a copy in a folder of its own, or with --in-place
# where it is (beside an empty folder Converted, as in an unpacked archive).
# Exits 77 (skipped) where the tools are missing or no display server starts.
# Every wait is bounded, so that a stuck window cannot hang the caller.
set -euo pipefail

gui=$1
cli=$2
examples=$3
in_place=${4:-}

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" > /dev/null || skip "$tool is missing (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d)
pids=()
cleanup() {
  # The program first, then the window manager, then the display.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2> /dev/null || true
    wait "${pids[i]}" 2> /dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# wait_for SECONDS WHAT COMMAND...: runs COMMAND every 0.2 s until it
# succeeds; fails naming WHAT when SECONDS pass first.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" > /dev/null 2>&1; do
    ((SECONDS < deadline)) || fail "waited ${seconds} s for $what"
    sleep 0.2
  done
}

# find_window NAME: the id of the visible window called exactly NAME.
find_window() {
  xdotool search --onlyvisible --name "^$1\$" 2> /dev/null | head -n 1
}
window_shown() { [ -n "$(find_window "$1")" ]; }
window_gone() { [ -z "$(find_window "$1")" ]; }

keys() {
  xdotool key --delay 80 "$@"
  sleep 0.3
}

# --- a display and a window manager of our own
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5> "$work/display" 2> "$work/xvfb.log" &
pids+=($!)
deadline=$((SECONDS + 20))
until [ -s "$work/display" ]; do
  ((SECONDS < deadline)) && kill -0 "${pids[0]}" 2> /dev/null ||
    skip "no display server could be started: $(tail -n 1 "$work/xvfb.log")"
  sleep 0.2
done
export DISPLAY=":$(cat "$work/display")"
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 GSETTINGS_BACKEND=memory
openbox --sm-disable > "$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 20 "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

# --- the program in a folder of its own, beside its output folder
mkdir -p "$work/logs" "$work/examples" "$work/reference"
if [ "$in_place" = --in-place ]; then
  program_dir=$(dirname "$gui")
  program_file=$gui
else
  program_dir="$work/program"
  mkdir -p "$program_dir/Converted"
  program_file="$program_dir/wd2brevlo"
  cp "$gui" "$program_file"
fi
cp "$examples"/*.txt "$work/examples/"
# Three one-minute months of US data, long enough to watch the progress
# window.
for month in 1 2 3; do
  awk -v month=$month 'BEGIN {
    printf "day month year hour minute temperature humidity dewpoint barometer windspeed gustspeed direction rainlastmin dailyrain monthlyrain yearlyrain heatindex\r\n"
    for (d = 1; d <= 28; d++) for (h = 0; h < 24; h++) for (m = 0; m < 60; m++) {
      i = ((d - 1) * 24 + h) * 60 + m + month
      printf "%2d %2d 2023 %2d %2d %5.1f %3d %5.1f %6.3f %4.1f %4.1f %3d  0.000  %5.3f  %5.3f  %5.3f %5.1f\r\n", \
        d, month, h, m, 20 + (i % 300) / 10, 50 + i % 50, 15 + (i % 200) / 10, 29.5 + (i % 900) / 1000, \
        (i % 150) / 10, (i % 250) / 10, i % 360, (i % 100) / 1000, (i % 1000) / 1000, 2 + (i % 100) / 100, \
        20 + (i % 300) / 10
    }
  }' > "$work/logs/${month}2023lg.txt"
done

"$program_file" > "$work/program.log" 2>&1 &
pids+=($!)
program=$!
main_title="Weather Display to Brevlo converter"
wait_for 30 "the main window" window_shown "$main_title"
main=$(find_window "$main_title")
xdotool windowactivate "$main" 2> /dev/null || true
wait_for 10 "the main window to take the focus" sh -c "[ \"\$(xdotool getactivewindow)\" = $main ]"
sleep 0.5

# The main window has a fixed size: nothing may maximise it.
actions=$(xprop -id "$main" _NET_WM_ALLOWED_ACTIONS)
case "$actions" in
  *MAXIMIZE*) fail "the main window can be maximised: $actions" ;;
esac

# select_file PATH: press Select (which has the focus), type PATH into the
# real file dialog, confirm. The focus is then back on Select.
select_file() {
  keys space
  wait_for 20 "the file dialog" window_shown Open
  local dialog
  dialog=$(find_window Open)
  wait_for 10 "the file dialog to take the focus" sh -c "[ \"\$(xdotool getactivewindow)\" = $dialog ]"
  keys ctrl+l
  xdotool type --delay 20 "$1"
  sleep 0.3
  keys Return
  wait_for 20 "the file dialog to close" window_gone Open
  sleep 0.5
}

# --- 1. every month of the folder, in other units
keys Tab Tab # from Exit over the WD file box to Select
select_file "$work/logs/12023lg.txt"
# From Select: Save, the four Brevlo unit groups (km/h, in, °F, in: the
# arrows move the focus within a group, space selects), the all-files box;
# then back over the groups to Save.
keys Tab Tab Down Down space Tab Down Down space Tab Down space Tab Down space Tab space
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
wait_for 30 "the progress window" window_shown "Processing..."
progress=$(find_window "Processing...")
transient=$(xprop -id "$progress" WM_TRANSIENT_FOR)
[[ "$transient" == *"$(printf '0x%x' "$main")" ]] ||
  fail "the progress window is not a transient window of the main window: $transient"
state=$(xprop -id "$progress" _NET_WM_STATE)
[[ "$state" == *_NET_WM_STATE_ABOVE* ]] || fail "the progress window is not kept above: $state"
# It asks for no button but moving (Motif hints: functions MOVE alone, no
# menu, minimise or maximise decoration); openbox still draws close and
# minimise buttons, so minimising must not take it off the screen.
hints=$(xprop -id "$progress" _MOTIF_WM_HINTS)
[[ "$hints" == *"= 0x3, 0x4, 0xa, "* ]] || fail "the progress window asks for buttons: $hints"
actions=$(xprop -id "$progress" _NET_WM_ALLOWED_ACTIONS)
[[ "$actions" != *MAXIMIZE* ]] || fail "the progress window can be maximised: $actions"
xdotool windowminimize "$progress" 2> /dev/null || true
sleep 1
# Iconic only while minimised; Normal again at once, or Withdrawn when the
# run ended meanwhile.
wm_state=$(xprop -id "$progress" WM_STATE 2> /dev/null || true)
[[ "$wm_state" != *Iconic* ]] || fail "the progress window could be minimised"
wait_for 120 "the progress window to go" window_gone "Processing..."
sleep 1
window_gone wd2brevlo || fail "a message box followed a clean run"
[ ! -e "$program_dir/Converted/errorlog.txt" ] || fail "the clean run wrote problems"

"$cli" --quiet --all --source us --wind kmh --pressure in --temp f --rain in \
  --output "$work/reference" "$work/logs/12023lg.txt"
[ -e "$work/reference/Mar23log.txt" ] || fail "the command line converted nothing"
diff -r "$work/reference" "$program_dir/Converted" ||
  fail "the window program's output differs from the command line's"
echo "the months converted as the command line converts them"

# --- 2. a companion selected, the all-files box cleared: a problem, hence
# a message box
keys shift+Tab # Save had the focus before the run and has it again
select_file "$work/examples/12023indoorlog.txt"
# From Select: over Save and the four groups to the box, clear it, back to Save.
keys Tab Tab Tab Tab Tab Tab space
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
wait_for 60 "the message box about the problems" window_shown wd2brevlo
[ "$(wc -l < "$program_dir/Converted/errorlog.txt")" -eq 1 ] ||
  fail "expected one line in the error log"
keys Return
wait_for 10 "the message box to close" window_gone wd2brevlo
echo "the companion's problem was announced"

# --- 3. a US month read as metric: no problem written, but a warning
keys shift+Tab
select_file "$work/examples/12023lg.txt"
# From Select: over Save, the four groups and the box to the WD units, pick
# Metric, back to Save.
keys Tab Tab Tab Tab Tab Tab Tab Down space
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
wait_for 60 "the message box about the WD units" window_shown wd2brevlo
[ "$(wc -l < "$program_dir/Converted/errorlog.txt")" -eq 1 ] ||
  fail "the run in the wrong units wrote problems"
keys Return
wait_for 10 "the message box to close" window_gone wd2brevlo
echo "the wrong WD units were announced"

# --- 4. Enter in the WD file box: from Save back over Select to the box.
keys shift+Tab shift+Tab Return
deadline=$((SECONDS + 20))
while kill -0 "$program" 2> /dev/null; do
  ((SECONDS < deadline)) || fail "Enter in the WD file box did not close the program"
  sleep 0.2
done
echo "Enter closed the program"

#!/usr/bin/env bash
# Runs two builds of the command line on the same inputs and compares all a
# user sees: every output file, the error log, the report, stdout, stderr and
# the exit status. The second build runs with each of --jobs 1, 2 and 8 (set
# JOBS to change that); the first runs without --jobs, so that it may be a
# build from before that option.
#
#   scripts/compare-builds.sh OLD_CLI NEW_CLI DATA_DIR
#
# DATA_DIR holds a generated year (bench/generate_logs --out DATA_DIR/year).
# The cases: the year in several unit and separator settings, with --source
# auto, --skip-bad-lines and --report; the year with --verify (also in other
# units and separators), and into an output folder that already holds
# months, with --merge, --replace and without either; --close-each-line; the
# damaged months of the tests with and without --skip-bad-lines, and with
# --verify; the migration fixtures of the tests; extra-sensors logs (the
# generated year with them in DATA_DIR/year-extra, the source fixtures of
# the tests and a month of unusual lines); a main log without a valid
# month in the middle of an --all run, and main logs that are refused; and,
# as root, a disk that fills up (a 1 MiB tmpfs).
# Prints one line per case and run; exits 1 when anything differs.
#
# With SORTED=1, stdout, the error log and the report are compared as sets of
# lines (every other file byte for byte): for a first build that converted
# --all in the folder's listing order where the second goes by month.
set -euo pipefail

old_cli="$(realpath "$1")"
new_cli="$(realpath "$2")"
data="$(realpath "$3")"
root="$(cd "$(dirname "$0")/.." && pwd)"
JOBS="${JOBS:-1 2 8}"
work="$(mktemp -d)"
trap 'umount "$work/disk" 2> /dev/null || true; rm -rf "$work"' EXIT

# The same run folder for every run, so that paths in messages agree.
run() {  # cli result-folder options...
  local cli="$1" result="$2"
  shift 2
  rm -rf "$work/run" && mkdir -p "$work/run/out"
  # What the output folder holds before the run, when a case sets it.
  if [ -n "$prefill" ]; then cp -a "$prefill/." "$work/run/out/"; fi
  set +e
  (cd "$work/run" && "$cli" "$@" > "$work/run/stdout" 2> "$work/run/stderr")
  echo $? > "$work/run/status"
  set -e
  rm -rf "$result" && cp -a "$work/run" "$result"
  if [ -n "${SORTED:-}" ]; then
    for lines in "$result/stdout" "$result/out/errorlog.txt" "$result/report.csv"; do
      if [ -f "$lines" ]; then LC_ALL=C sort -o "$lines" "$lines"; fi
    done
  fi
}

failures=0
prefill=""
compare_case() {  # name options...
  local name="$1"
  shift
  run "$old_cli" "$work/old" "$@"
  for jobs in $JOBS; do
    run "$new_cli" "$work/new" --jobs "$jobs" "$@"
    if diff -r "$work/old" "$work/new" > "$work/diff" 2>&1; then
      echo "same       $name, --jobs $jobs (exit $(cat "$work/old/status"))"
    else
      echo "DIFFERENT  $name, --jobs $jobs"
      head -n 20 "$work/diff"
      failures=$((failures + 1))
    fi
  done
}

year="$data/year"
settings=(
  "--source us"
  "--source auto --wind kmh --temp f --pressure in --rain in"
  "--source us --list-sep ; --decimal-sep , --date-sep . --time-sep ."
  "--source us --skip-bad-lines --report report.csv"
)
for options in "${settings[@]}"; do
  # shellcheck disable=SC2086 # the options are words
  compare_case "year $options" --all $options --output out "$year"
done

compare_case "year --verify" --all --source us --verify --report report.csv --output out "$year"
compare_case "year --verify, other units and separators" --all --source auto --wind kmh --temp f \
  --pressure in --rain in --list-sep ";" --decimal-sep , --date-sep . --time-sep . --verify \
  --output out "$year"
compare_case "year --close-each-line" --all --source us --close-each-line --output out "$year"

# An output folder that already holds the first half of the year, converted
# in other units, and a monthly log cut short.
mkdir -p "$work/half" "$work/existing"
for month in 1 2 3 4 5 6; do cp "$year/${month}2023"*.txt "$work/half/"; done
"$old_cli" --all --source us --wind kmh --output "$work/existing" "$work/half" > /dev/null
head -c 20000 "$work/existing/Feb23log.txt" > "$work/existing/cut" &&
  mv "$work/existing/cut" "$work/existing/Feb23log.txt"
prefill="$work/existing"
compare_case "year into existing months" --all --source us --output out "$year"
compare_case "year --merge" --all --source us --wind kmh --merge --report report.csv \
  --output out "$year"
compare_case "year --merge --verify" --all --source us --wind kmh --merge --verify --output out \
  "$year"
compare_case "year --merge, other units" --all --source us --merge --output out "$year"
compare_case "year --replace --verify" --all --source us --replace --verify --output out "$year"
compare_case "year --merge --close-each-line" --all --source us --wind kmh --merge \
  --close-each-line --output out "$year"
prefill=""

for fixture in "$root"/cli/tests/data/migration/*/; do
  prefill="$fixture/existing"
  for options in "" "--merge" "--merge --verify --report report.csv" "--replace --verify" \
                 "--merge --list-sep ; --decimal-sep , --date-sep ."; do
    # shellcheck disable=SC2086
    compare_case "migration $(basename "$fixture") $options" --all $options --output out \
      "$fixture/wd"
  done
  prefill=""
done

# Main logs that are refused before anything is converted.
mkdir -p "$work/refused"
cp "$year/12023lg.txt" "$work/refused/notalog.txt"
compare_case "a main log without a month in its name" --output out "$work/refused/notalog.txt"
compare_case "a main log that does not exist" --output out "$work/refused/12023lg.txt"
compare_case "a folder without --all" --output out "$work/refused"

for folder in "$root"/cli/tests/data/damaged/*/; do
  for skip in "" "--skip-bad-lines"; do
    # shellcheck disable=SC2086
    compare_case "damaged $(basename "$folder") $skip" --all $skip --report report.csv \
      --output out "$folder"
    # shellcheck disable=SC2086
    compare_case "damaged $(basename "$folder") $skip --verify" --all $skip --verify \
      --output out "$folder"
  done
done

# Extra-sensors logs: the generated year with them (DATA_DIR/year-extra, from
# generate_logs --extra-sensors yes, when it is there), the source fixtures
# of the tests, and a month whose extra-sensors log holds lines of every
# unusual form, in several unit and separator settings.
extra_settings=(
  "--source us"
  "--source metric --temp f --list-sep ; --decimal-sep ,"
  "--source us --skip-bad-lines --report report.csv --decimal-sep x"
)
if [ -d "$data/year-extra" ]; then
  for options in "${extra_settings[@]}"; do
    # shellcheck disable=SC2086 # the options are words
    compare_case "year with extra sensors $options" --all $options --output out "$data/year-extra"
  done
fi
odd="$work/odd-extra"
mkdir -p "$odd"
awk 'BEGIN {
  print "day month year hour minute temperature humidity dewpoint barometer windspeed gustspeed direction rainlastmin dailyrain monthlyrain yearlyrain heatindex"
  for (m = 0; m < 45; m++)
    printf " 1  1 2023  0 %2d  38.5  86  34.6 30.012  3.0  5.0 270  0.000  0.000  0.000  0.000  38.5\r\n", m
}' > "$odd/12023lg.txt"
{
  echo "day,month,year,hour,minute,temp1,temp2,temp3,temp4,temp5,temp6,temp7,hum1,hum2,hum3,hum4,hum5,hum6,hum7"
  rest="50.0,41.0,255,-4.0,255,50,255,255,0,50,80,255"
  echo "1,1,2023,0,0,68.0,255,$rest"
  echo "\"1\",\"1\",2023,0,1,68.0,255,$rest"
  echo "1,1,2023,0,2,68 .5,255,$rest"
  echo "1,1,2023,0,3,,255,$rest"
  echo "1,1,2023,0,4,+68.0,255,$rest"
  echo "1,1,2023,0,5,6.8e1,255,$rest"
  echo "1,1,2023,0,6,1234567890123456,255,$rest"
  echo "1,1,2023,0,7,-.5,5.,$rest"
  echo "1,1,2023,0,8,68.0,255,50.0,41.0,255,-4.0,255,256,255,255,0,50,80,255"
  echo "1,1,2023,0,9,68.0,255,50.0,41.0,255,-4.0,255,-1,255,255,0,50,80,255"
  echo "1,1,2023,0,10,68.0,255,50.0,41.0,255,-4.0,255,0x10,255,255,0,50,80,255"
  echo "1,1,2023,0,11,68.0,255,50.0,41.0,255,-4.0,255,50,255,255,0,50,80"
  echo "1,1,2023,0,12,68.0,255,$rest,x y,\"z"
  echo "1,1,2023,0,13,68.0,255,$rest,"
  printf '1,\t1 ,2023,0,14,\t68.0 ,255,%s\r\n' "$rest"
  printf '1,1,2023,0,15,68\0.0,255,%s\r\n' "$rest"
  echo "31,2,2023,0,16,68.0,255,$rest"
  echo "1,1,2023,24,17,68.0,255,$rest"
  echo "1,1,2023,0,18,0000000068.0,255,$rest"
  echo "1,1,2023,0,19,68.0,255,50.0,41.0,255,-4.0,255,0000000050,255,255,0,50,80,255"
  echo "1,1,2023,0,20,68.0.0,255,$rest"
  echo "1,1,2023,0,21,-,255,$rest"
  echo "1,1,2023,0,22,-0.0,-0,$rest"
  echo "1,1,2023,0,23,255.0,255,$rest"
  echo ""
  echo "   "
  echo "1,1,2023,0,25,68,0,255,$rest"
  printf '1,1,2023,0,26,6\303\2518,255,%s\r\n' "$rest"
  echo "1,1,2023,0,27,1e400,255,$rest"
  echo "1,1,2023,0,28,68\"0\",255,$rest"
  echo "1,1,2023,0,29,123456789012345,255,$rest"
  echo "1,1,2023,0,30,68.0,255,$rest"
  echo "1,1,2023,0,31,68.1,255,$rest"
  echo "1,1,2023,0,32,68.0,255,$rest"
  echo "1,1,2023,0,33,68.1,255,50.0,41.0,255,-4.0,255,51,255,255,0,50,80,255"
  echo "1,1,2023,0,34,68.1,255,50.0,41.0,255,-4.0,255,51,255,255,0,50,80,255"
  echo "1,1,2023,0,5,99.0,255,$rest"
  echo "1,1,2023,0,36,-40.0,255,50.0,41.0,255,-4.0,255,100,255,255,0,50,80,255"
  echo "1,1,2023,0,37,1e30,255,50.0,41.0,255,-4.0,255,100,255,255,0,50,80,255"
  echo "1,1,2023,0,38,-459.67,255,50.0,41.0,255,-4.0,255,1,255,255,0,50,80,255"
  echo "1,1,2023,0,39,68.0,255,$rest"
  echo "1,1,2023,0,40,68.0,255,$rest"
} > "$odd/12023vantageextrasensorslog.csv"
for options in "${extra_settings[@]}"; do
  # shellcheck disable=SC2086 # the options are words
  compare_case "odd extra-sensors lines $options" --all $options --output out "$odd"
  for folder in "$root"/cli/tests/data/sources/*/; do
    # shellcheck disable=SC2086
    compare_case "sources $(basename "$folder") $options" --all $options --output out "$folder"
  done
done

# A main log whose name gives no month, among good ones: the run ends there.
mkdir -p "$work/badname"
for month in 1 2 3 4 5 6 7 8; do cp "$year/${month}2023"*.txt "$work/badname/"; done
cp "$year/42023lg.txt" "$work/badname/4x2023lg.txt"
compare_case "a main-log name without a month" --all --source auto --output out "$work/badname"

if [ "$(id -u)" = 0 ] && mkdir -p "$work/disk" &&
   mount -t tmpfs -o size=1m tmpfs "$work/disk" 2> /dev/null; then
  umount "$work/disk"
  full_disk_case() {  # cli result options...
    local cli="$1" result="$2"
    shift 2
    mount -t tmpfs -o size=1m tmpfs "$work/disk"
    run "$cli" "$result" --all --source us "$@" --output "$work/disk" "$work/badname"
    cp -a "$work/disk" "$result/disk"
    umount "$work/disk"
  }
  # A build from before month files were written whole reports every line
  # that could not be written, a later one each month file once: with
  # OLD_FULL_DISK=no, only the new build's runs are compared.
  for options in "" "--close-each-line"; do
    if [ "${OLD_FULL_DISK:-yes}" = no ]; then
      against="new build --jobs 1"
      # shellcheck disable=SC2086
      full_disk_case "$new_cli" "$work/old" --jobs 1 $options
    else
      against="old build"
      # shellcheck disable=SC2086
      full_disk_case "$old_cli" "$work/old" $options
    fi
    for jobs in $JOBS; do
      # shellcheck disable=SC2086
      full_disk_case "$new_cli" "$work/new" --jobs "$jobs" $options
      if diff -r "$work/old" "$work/new" > "$work/diff" 2>&1; then
        echo "same       a full disk $options, $against against --jobs $jobs" \
          "(exit $(cat "$work/old/status"))"
      else
        echo "DIFFERENT  a full disk $options, $against against --jobs $jobs"
        head -n 20 "$work/diff"
        failures=$((failures + 1))
      fi
    done
  done
else
  echo "skipped    a full disk (needs root to mount a tmpfs)"
fi

[ "$failures" = 0 ]

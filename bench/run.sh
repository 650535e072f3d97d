#!/usr/bin/env bash
# Whole-run benchmark on a generated year of one-minute Weather Display logs
# (525,600 main lines with indoor and vantage companions). Each measurement
# runs the converter and a floor alternately, PAIRS times, so that load from
# elsewhere on the machine hits both alike, and prints the median ratio:
#   1. the year with --jobs 1, and with the default jobs, against the
#      buffered floor (io_floor --buffered: reads the logs once and writes
#      the same bytes through a buffer into each month's files, one thread);
#   2. the per-line path (--close-each-line, the window's way: open, lock,
#      write, close per line) against the per-line floor (io_floor);
#   3. one month through the Windows build under Wine, with and without
#      --close-each-line, against the Linux command line on the same month,
#      also less Wine's own start (the Windows build printing its version);
#      and the year with --jobs 1 under Wine against Linux (when
#      build/mingw holds wd2brevlo-cli.exe and Wine is there).
#   4. the modes side by side on the year: --verify, --merge into a folder
#      that holds the year already and --merge --verify, each alternated
#      with a plain run into an empty folder, as ratios to it (wall clock
#      and CPU time), with --jobs 1 and with the default jobs; then the peak
#      memory of every mode with --jobs 1, 2 and 8 on one month and on the
#      year.
#   5. the year with each month's extra-sensors log against the same year
#      without it (the other logs are the same bytes), with --jobs 1 and
#      with the default jobs, run alternately, as ratios of the medians and
#      medians of the pairs' ratios (wall clock and CPU time).
# It also prints peak memory for one month and for the year.
#
# Environment:
#   BUILD_DIR  a build with -DWD2BREVLO_BUILD_BENCH=ON (default build/bench,
#              configured with the `bench` preset when missing; the programs
#              are brought up to date here)
#   DATA_DIR   where the generated logs go (default $BUILD_DIR/bench-data);
#              generated once and kept
#   PAIRS      converter/floor pairs per measurement (default 5)
#   PER_LINE_PAIRS  pairs of the per-line measurement, about 20 s each
#              (default 3; 0 leaves it out)
#   MODE_PAIRS  pairs of each mode against a plain run (default PAIRS; 0
#              leaves the modes out)
#   UNITS      us or metric source logs (default us)
#   CLI_OPTIONS  further options of the converter, for instance
#              "--skip-bad-lines --report /tmp/report.csv" (default none)
#   WINDOWS_CLI  the Windows command line (default
#              build/mingw/cli/wd2brevlo-cli.exe); WINE_PAIRS runs (default 3;
#              0 leaves it out)
#   EXTRA_PAIRS  pairs of the year with an extra-sensors log against the
#              same year without it (default PAIRS; 0 leaves it out)
#   CALLGRIND  1: also count instructions of one month under callgrind
#              (with EXTRA_PAIRS, also the month with its extra-sensors log)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$root/build/bench}"
PAIRS="${PAIRS:-5}"
UNITS="${UNITS:-us}"
DATA_DIR="${DATA_DIR:-$BUILD_DIR/bench-data}"

# Debian packages the benchmarks need beyond the build's: GNU time for CPU
# time and peak memory, Google Benchmark (the bench preset builds the
# micro-benchmarks too), and valgrind when instruction counts are asked for.
packages=(time libbenchmark-dev)
if [ "${CALLGRIND:-0}" = 1 ]; then packages+=(valgrind); fi
bash "$root/scripts/install-deps.sh" "${packages[@]}" > /dev/null

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset bench > /dev/null)
fi
# At most two jobs: the machines are small and shared.
cmake --build "$BUILD_DIR" -j 2 --target wd2brevlo-cli generate_logs io_floor > /dev/null
cli="$BUILD_DIR/cli/wd2brevlo-cli"
floor="$BUILD_DIR/bench/io_floor"
generate="$BUILD_DIR/bench/generate_logs"

year="$DATA_DIR/year-$UNITS"
month="$DATA_DIR/month-$UNITS"
if [ ! -f "$year/122023lg.txt" ]; then
  "$generate" --out "$year" --units "$UNITS" --year 2023
fi
if [ ! -f "$month/72023lg.txt" ]; then
  "$generate" --out "$month" --units "$UNITS" --year 2023 --month 7
fi
EXTRA_PAIRS="${EXTRA_PAIRS:-$PAIRS}"
year_extra="$DATA_DIR/year-$UNITS-extra"
month_extra="$DATA_DIR/month-$UNITS-extra"
if [ "$EXTRA_PAIRS" -gt 0 ] && [ ! -f "$year_extra/122023vantageextrasensorslog.csv" ]; then
  "$generate" --out "$year_extra" --units "$UNITS" --year 2023 --extra-sensors yes
fi
if [ "$EXTRA_PAIRS" -gt 0 ] && [ ! -f "$month_extra/72023vantageextrasensorslog.csv" ]; then
  "$generate" --out "$month_extra" --units "$UNITS" --year 2023 --month 7 --extra-sensors yes
fi

out="$DATA_DIR/out"
source_option="--source $UNITS"

# Runs a command under GNU time; prints "<wall seconds> <CPU seconds, user
# and system> <peak KiB>".
timed() {
  local log="$DATA_DIR/time.log"
  /usr/bin/time -v -o "$log" "$@" > /dev/null
  awk -F': ' '
    /Elapsed \(wall clock\)/ {n = split($2, part, ":"); wall = 0; for (i = 1; i <= n; i++) wall = wall * 60 + part[i]}
    /User time/ {cpu += $2}
    /System time/ {cpu += $2}
    /Maximum resident set size/ {rss = $2}
    END {printf "%.3f %.3f %d\n", wall, cpu, rss}' "$log"
}

convert() {  # folder [options...]
  local folder="$1"
  shift
  rm -rf "$out/cli" && mkdir -p "$out/cli"
  # shellcheck disable=SC2086 # the options are words
  timed "$cli" --all --quiet $source_option ${CLI_OPTIONS:-} "$@" --output "$out/cli" "$folder"
}

# As convert, into a copy of the folder $held (the year converted), whose
# copying is not measured.
convert_into_held() {  # folder [options...]
  local folder="$1"
  shift
  rm -rf "$out/cli" && cp -a "$held" "$out/cli"
  # shellcheck disable=SC2086 # the options are words
  timed "$cli" --all --quiet $source_option ${CLI_OPTIONS:-} "$@" --output "$out/cli" "$folder"
}

run_floor() {  # folder [--buffered]
  local folder="$1"
  shift
  rm -rf "$out/floor" && mkdir -p "$out/floor"
  timed "$floor" "$@" --out "$out/floor" --log-line-bytes "$log_mean" \
    --extra-line-bytes "$extra_mean" "$folder"
}

median() { sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# One conversion first: it warms the page cache and gives the mean lengths
# of the lines the converter writes, which the floor then writes as well.
read -r _ _ _ < <(convert "$year")
if [ -s "$out/cli/errorlog.txt" ]; then
  echo "run.sh: the conversion logged problems:" >&2
  head "$out/cli/errorlog.txt" >&2
  exit 1
fi
main_lines=$(cat "$year"/*lg.txt | awk 'END {print NR}')
main_lines=$((main_lines - $(ls "$year"/*lg.txt | wc -l)))  # less one header per file
mean_of() {  # files...
  cat "$@" | awk '{bytes += length($0) + 1; lines++} END {printf "%.4f %d\n", bytes / lines, lines}'
}
read -r log_mean log_lines < <(mean_of "$out"/cli/[A-Z][a-z][a-z][0-9][0-9]log.txt)
read -r extra_mean extra_lines < <(mean_of "$out"/cli/ExtraLog*.txt)
if [ "$log_lines" -ne "$main_lines" ] || [ "$extra_lines" -ne "$main_lines" ]; then
  echo "run.sh: the converter wrote $log_lines monthly-log and $extra_lines extra-log lines" \
       "for $main_lines main lines" >&2
  exit 1
fi

echo "Data: $main_lines main lines in $(ls "$year"/*lg.txt | wc -l) monthly files with indoor and" \
     "vantage companions ($UNITS units), $(du -sh "$year" | cut -f1) in $year"
echo "Output line means (with CR LF): monthly log $log_mean bytes, extra log $extra_mean bytes"
# Runs the converter with the options in $1 and the floor with those in $2
# on $year, $3 pairs; prints each pair and sets the medians: wall seconds of
# both, their ratio, the CPU ratio, and the converter's peak memory.
compare() {  # converter-options floor-options pairs
  local ratios=() cpu_ratios=() cli_times=() floor_times=()
  peak_rss=0
  printf '%-5s %12s %10s %8s %12s %10s %8s %12s\n' pair converter_s floor_s ratio \
    converter_cpu floor_cpu cpu_ratio lines_per_s
  for i in $(seq 1 "$3"); do
    # shellcheck disable=SC2086 # the options are words
    read -r c ccpu rss < <(convert "$year" $1)
    # shellcheck disable=SC2086
    read -r f fcpu _ < <(run_floor "$year" $2)
    r=$(awk -v c="$c" -v f="$f" 'BEGIN {printf "%.3f", c / f}')
    rc=$(awk -v c="$ccpu" -v f="$fcpu" 'BEGIN {printf "%.3f", c / f}')
    lps=$(awk -v c="$c" -v n="$main_lines" 'BEGIN {printf "%.0f", n / c}')
    printf '%-5s %12s %10s %8s %12s %10s %8s %12s\n' "$i" "$c" "$f" "$r" "$ccpu" "$fcpu" "$rc" "$lps"
    ratios+=("$r"); cpu_ratios+=("$rc"); cli_times+=("$c"); floor_times+=("$f")
    [ "$rss" -gt "$peak_rss" ] && peak_rss=$rss
  done
  ratio=$(printf '%s\n' "${ratios[@]}" | median)
  cpu_ratio=$(printf '%s\n' "${cpu_ratios[@]}" | median)
  cli_median=$(printf '%s\n' "${cli_times[@]}" | median)
  floor_median=$(printf '%s\n' "${floor_times[@]}" | median)
  echo "Median of $3 pairs: converter ${cli_median} s, floor ${floor_median} s," \
       "ratio converter / floor $ratio (wall clock), $cpu_ratio (CPU time, user + system)"
}

summary=()
echo
echo "1a. The year with --jobs 1 against the buffered floor"
compare "--jobs 1" "--buffered" "$PAIRS"
summary+=("year, --jobs 1:            $cli_median s, $ratio x the buffered floor ($floor_median s)")
echo
echo "1b. The year with the default jobs ($(nproc) cores) against the buffered floor"
compare "" "--buffered" "$PAIRS"
summary+=("year, default jobs:        $cli_median s, $ratio x the buffered floor ($floor_median s)")
year_rss=$peak_rss
echo
if [ "${PER_LINE_PAIRS:-3}" -gt 0 ]; then
  echo "2. The per-line path: --close-each-line against the per-line floor"
  compare "--close-each-line --jobs 1" "" "${PER_LINE_PAIRS:-3}"
  summary+=("year, --close-each-line:   $cli_median s, $ratio x the per-line floor ($floor_median s)")
fi

if [ "$EXTRA_PAIRS" -gt 0 ]; then
  echo
  echo "5. The year with an extra-sensors log against the same year without it"
  convert "$year_extra" > /dev/null  # warms the page cache
  if [ -s "$out/cli/errorlog.txt" ]; then
    echo "run.sh: the conversion with extra sensors logged problems:" >&2
    head "$out/cli/errorlog.txt" >&2
    exit 1
  fi
  for jobs in 1 default; do
    jobs_option=()
    [ "$jobs" = default ] || jobs_option=(--jobs "$jobs")
    walls=() cpus=() with_walls=() without_walls=()
    for i in $(seq 1 "$EXTRA_PAIRS"); do
      read -r w wcpu _ < <(convert "$year" "${jobs_option[@]}")
      read -r x xcpu _ < <(convert "$year_extra" "${jobs_option[@]}")
      walls+=("$(awk -v x="$x" -v w="$w" 'BEGIN {printf "%.3f", x / w}')")
      cpus+=("$(awk -v x="$xcpu" -v w="$wcpu" 'BEGIN {printf "%.3f", x / w}')")
      with_walls+=("$x"); without_walls+=("$w")
      printf '  jobs %-8s pair %s: without %s s (CPU %s s), with %s s (CPU %s s)\n' \
        "$jobs" "$i" "$w" "$wcpu" "$x" "$xcpu"
    done
    with_median=$(printf '%s\n' "${with_walls[@]}" | median)
    without_median=$(printf '%s\n' "${without_walls[@]}" | median)
    summary+=("$(printf 'extra sensors, jobs %-8s %6s s against %6s s without: %5s x (medians), %5s x wall, %5s x CPU (medians of the pairs)' \
      "$jobs" "$with_median" "$without_median" \
      "$(awk -v x="$with_median" -v w="$without_median" 'BEGIN {printf "%.3f", x / w}')" \
      "$(printf '%s\n' "${walls[@]}" | median)" "$(printf '%s\n' "${cpus[@]}" | median)")")
  done
fi

read -r _ _ month_rss < <(convert "$month")

# The options of each mode, and whether it writes into a folder that holds
# the year already.
modes=("plain" "--verify" "--merge" "--merge --verify")
mode_options() { [ "$1" = plain ] || echo "$1"; }
run_mode() {  # mode folder [options...]
  local mode="$1" folder="$2"
  shift 2
  # shellcheck disable=SC2046 # the options are words
  case "$mode" in
    --merge*) convert_into_held "$folder" $(mode_options "$mode") "$@" ;;
    *) convert "$folder" $(mode_options "$mode") "$@" ;;
  esac
}
MODE_PAIRS="${MODE_PAIRS:-$PAIRS}"
if [ "$MODE_PAIRS" -gt 0 ]; then
  echo
  echo "4. The modes on the year, each against a plain run into an empty folder"
  held="$out/held"
  rm -rf "$held" && mkdir -p "$held"
  # shellcheck disable=SC2086 # the options are words
  "$cli" --all --quiet $source_option ${CLI_OPTIONS:-} --output "$held" "$year" > /dev/null
  mode_summary=()
  for jobs in 1 default; do
    jobs_option=()
    [ "$jobs" = default ] || jobs_option=(--jobs "$jobs")
    for mode in "${modes[@]:1}"; do
      walls=() cpus=() mode_walls=() plain_walls=()
      for i in $(seq 1 "$MODE_PAIRS"); do
        read -r p pcpu _ < <(convert "$year" "${jobs_option[@]}")
        read -r m mcpu _ < <(run_mode "$mode" "$year" "${jobs_option[@]}")
        if [ -s "$out/cli/errorlog.txt" ]; then
          echo "run.sh: $mode logged problems:" >&2
          head "$out/cli/errorlog.txt" >&2
          exit 1
        fi
        walls+=("$(awk -v m="$m" -v p="$p" 'BEGIN {printf "%.3f", m / p}')")
        cpus+=("$(awk -v m="$mcpu" -v p="$pcpu" 'BEGIN {printf "%.3f", m / p}')")
        mode_walls+=("$m"); plain_walls+=("$p")
        printf '  jobs %-8s %-16s pair %s: plain %s s (CPU %s s), mode %s s (CPU %s s)\n' \
          "$jobs" "$mode" "$i" "$p" "$pcpu" "$m" "$mcpu"
      done
      mode_summary+=("$(printf 'jobs %-8s %-16s %6s s against plain %6s s: %5s x wall, %5s x CPU' \
        "$jobs" "$mode" "$(printf '%s\n' "${mode_walls[@]}" | median)" \
        "$(printf '%s\n' "${plain_walls[@]}" | median)" \
        "$(printf '%s\n' "${walls[@]}" | median)" "$(printf '%s\n' "${cpus[@]}" | median)")")
    done
  done
  echo
  echo "Peak memory (maximum resident set size, KiB)"
  printf '  %-16s %-6s %10s %10s\n' mode jobs month year
  memory_summary=()
  for mode in "${modes[@]}"; do
    for jobs in 1 2 8; do
      # Merges into the month go into a folder that holds the month.
      read -r _ _ month_peak < <(
        if [ "$mode" = plain ] || [ "$mode" = --verify ]; then
          run_mode "$mode" "$month" --jobs "$jobs"
        else
          rm -rf "$out/cli" && mkdir -p "$out/cli"
          # shellcheck disable=SC2086 # the options are words
          "$cli" --all --quiet $source_option ${CLI_OPTIONS:-} --output "$out/cli" "$month" > /dev/null
          # shellcheck disable=SC2046,SC2086 # the options are words
          timed "$cli" --all --quiet $source_option ${CLI_OPTIONS:-} $(mode_options "$mode") \
            --jobs "$jobs" --output "$out/cli" "$month"
        fi)
      read -r _ _ year_peak < <(run_mode "$mode" "$year" --jobs "$jobs")
      printf '  %-16s %-6s %10s %10s\n' "$mode" "$jobs" "$month_peak" "$year_peak"
      memory_summary+=("$(printf '%-16s --jobs %s: month %s KiB, year %s KiB' "$mode" "$jobs" \
        "$month_peak" "$year_peak")")
    done
  done
fi

month_lines=$(($(awk 'END {print NR}' "$month/72023lg.txt") - 1))

echo
windows_cli="${WINDOWS_CLI:-$root/build/mingw/cli/wd2brevlo-cli.exe}"
wine_program=$(command -v wine || command -v wine64 || true)
if [ -f "$windows_cli" ] && [ -n "$wine_program" ] && [ "${WINE_PAIRS:-3}" -gt 0 ]; then
  echo "3. One month ($month_lines lines) and the year through the Windows command line under Wine"
  export WINEPREFIX="${WINEPREFIX:-$BUILD_DIR/wineprefix}" WINEDEBUG=-all
  wine_convert() {  # folder options...
    local folder="$1"
    shift
    rm -rf "$out/wine" && mkdir -p "$out/wine"
    # shellcheck disable=SC2086 # the options are words
    timed "$wine_program" "$windows_cli" --all --quiet $source_option "$@" \
      --output "$(winepath -w "$out/wine" 2> /dev/null)" "$(winepath -w "$folder" 2> /dev/null)"
  }
  wine_convert "$month" > /dev/null  # starts the Wine server and fills the prefix
  # Wine's own start, which every Windows program pays under Wine: the
  # Windows command line printing its version.
  wine_start() { timed "$wine_program" "$windows_cli" --version; }
  ratio_of() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
  linux_times=() whole_times=() per_line_times=() start_times=()
  printf '%-5s %10s %12s %16s %14s\n' run linux_s wine_s wine_per_line_s wine_start_s
  for i in $(seq 1 "${WINE_PAIRS:-3}"); do
    read -r l _ _ < <(convert "$month" --jobs 1)
    read -r w _ _ < <(wine_convert "$month" --jobs 1)
    read -r p _ _ < <(wine_convert "$month" --jobs 1 --close-each-line)
    read -r s _ _ < <(wine_start)
    printf '%-5s %10s %12s %16s %14s\n' "$i" "$l" "$w" "$p" "$s"
    linux_times+=("$l"); whole_times+=("$w"); per_line_times+=("$p"); start_times+=("$s")
  done
  linux=$(printf '%s\n' "${linux_times[@]}" | median)
  whole=$(printf '%s\n' "${whole_times[@]}" | median)
  per_line=$(printf '%s\n' "${per_line_times[@]}" | median)
  start=$(printf '%s\n' "${start_times[@]}" | median)
  echo "The year with --jobs 1 under Wine against Linux"
  linux_year=() wine_year=()
  printf '%-5s %10s %12s\n' run linux_s wine_s
  for i in $(seq 1 "${WINE_PAIRS:-3}"); do
    read -r l _ _ < <(convert "$year" --jobs 1)
    read -r w _ _ < <(wine_convert "$year" --jobs 1)
    printf '%-5s %10s %12s\n' "$i" "$l" "$w"
    linux_year+=("$l"); wine_year+=("$w")
  done
  linux_y=$(printf '%s\n' "${linux_year[@]}" | median)
  wine_y=$(printf '%s\n' "${wine_year[@]}" | median)
  summary+=("month under Wine:          $whole s, $(ratio_of "$whole" "$linux") x the Linux command line ($linux s)")
  summary+=("  less Wine's own start ($start s, --version): $(awk -v w="$whole" -v s="$start" \
    -v l="$linux" 'BEGIN {printf "%.2f", (w - s) / l}') x")
  summary+=("month under Wine, per line: $per_line s, $(ratio_of "$per_line" "$linux") x the Linux command line")
  summary+=("year under Wine, --jobs 1: $wine_y s, $(ratio_of "$wine_y" "$linux_y") x the Linux command line ($linux_y s)")
else
  echo "3. Skipped: no Windows command line at $windows_cli, no Wine, or WINE_PAIRS=0"
fi

echo
echo "Summary"
printf '  %s\n' "${summary[@]}"
echo "  peak memory (maximum resident set size): year with the default jobs $year_rss KiB," \
     "one month ($month_lines lines) $month_rss KiB"

if [ "$MODE_PAIRS" -gt 0 ]; then
  echo "  the modes on the year, medians of $MODE_PAIRS pairs:"
  printf '    %s\n' "${mode_summary[@]}"
  echo "  peak memory of the modes:"
  printf '    %s\n' "${memory_summary[@]}"
fi

if [ "${CALLGRIND:-0}" = 1 ] && command -v valgrind > /dev/null; then
  count() {  # command...
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 > /dev/null |
      awk '/Collected :/ {print $4}'
  }
  rm -rf "$out/cli" && mkdir -p "$out/cli"
  ci=$(count "$cli" --all --quiet $source_option --output "$out/cli" "$month")
  rm -rf "$out/floor" && mkdir -p "$out/floor"
  fi=$(count "$floor" --out "$out/floor" --log-line-bytes "$log_mean" \
         --extra-line-bytes "$extra_mean" "$month")
  echo "Instructions for one month (callgrind, user space only): converter $ci, floor $fi"
  if [ "$EXTRA_PAIRS" -gt 0 ]; then
    rm -rf "$out/cli" && mkdir -p "$out/cli"
    xi=$(count "$cli" --all --quiet $source_option --output "$out/cli" "$month_extra")
    echo "Instructions for the month with its extra-sensors log: $xi," \
      "$(awk -v x="$xi" -v c="$ci" 'BEGIN {printf "%.3f", x / c}') x without"
  fi
fi
rm -rf "$out"

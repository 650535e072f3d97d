#!/usr/bin/env bash
# Converts the bundled example logs and a generated month of one-minute
# logs with the Linux build of wd2brevlo-cli for this machine and with an
# ARM build under qemu-user, and compares what they write byte for byte, in
# several unit and separator settings, with the default --jobs (months in
# parallel, as users run it) and with --jobs 1, and merged (--merge) into
# existing logs and verified (--verify). Floating-point contraction differs
# between processors: these comparisons show that the builds round alike.
#
#   scripts/compare-arm.sh [REFERENCE_CLI [ARM_CLI]]
#
# Defaults: build/ci/cli/wd2brevlo-cli and build/arm64/cli/wd2brevlo-cli.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
reference_cli="$(realpath "${1:-$root/build/ci/cli/wd2brevlo-cli}")"
arm_cli="$(realpath "${2:-$root/build/arm64/cli/wd2brevlo-cli}")"
# qemu for the program's machine; the program starts with the loader and
# libraries of the target's multiarch packages (libc6:arm64, libc6:armhf),
# as on an ARM machine (cmake/linux-cross.cmake says why without -L).
case "$(od -An -tu2 -j18 -N2 "$arm_cli" | tr -d ' ')" in
  183) qemu=(qemu-aarch64) other_name=arm64 ;;
  40) qemu=(qemu-arm) other_name=armhf ;;
  *)
    echo "compare-arm: $arm_cli is not an ARM program" >&2
    exit 1
    ;;
esac
export LC_ALL=C.UTF-8

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp -r "$root/examples" examples
# A one-minute month of each unit system.
c++ -std=c++20 -O2 -o generate_logs "$root/bench/generate_logs.cpp"
./generate_logs --out month-us --units us --year 2023 --month 7 > /dev/null
./generate_logs --out month-metric --units metric --year 2023 --month 2 > /dev/null

tag=compare-arm
reference=("$reference_cli")
other=("${qemu[@]}" "$arm_cli")
# shellcheck source=compare-outputs.sh
source "$root/scripts/compare-outputs.sh"

settings=(
  ""
  "--list-sep ; --decimal-sep , --wind kmh --temp f --pressure in --rain in"
  "--list-sep ; --decimal-sep , --date-sep . --time-sep . --wind kts --pressure hpa"
  "--source metric --wind mph --temp f --pressure in --rain in"
  # One month after another, as against the months in parallel above.
  "--jobs 1"
)
for source in examples month-us month-metric; do
  for i in "${!settings[@]}"; do
    options="${settings[i]}"
    # The metric month in metric units, the others as they are.
    [ "$source" = month-metric ] && [[ "$options" != *--source* ]] &&
      options="--source metric $options"
    compare "$source-$i" "$source" "$options" "$options"
  done
done

# Merged into logs that hold the first part of each month, converted by the
# reference build, and verified.
for source in examples month-us; do
  mkdir "$source-first-part"
  for file in "$source"/*; do
    head -n 150 "$file" > "$source-first-part/$(basename "$file")"
  done
  "$reference_cli" --quiet --all --output "$source-existing" "$source-first-part"
  compare "$source-merge" "$source" "--merge --verify" "--merge --verify" "$source-existing"
done
compare_result

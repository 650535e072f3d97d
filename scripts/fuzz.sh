#!/usr/bin/env bash
# Builds the fuzz targets with clang (the fuzz preset) and runs each one for
# FUZZ_SECONDS seconds (30 unless set), two at a time, on its committed seeds in
# fuzz/corpus/<target>/ and a working corpus in build/fuzz/corpus/<target>/.
# A crash, a sanitizer report or a broken invariant fails the script; the
# input that did it is kept in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-30}"
targets=(fields_fuzz numbers_fuzz format_fuzz process_file_fuzz verify_fuzz)
if [ $# -gt 0 ]; then targets=("$@"); fi

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz --parallel 2

artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"

# Runs one target; its log goes to build/fuzz/<target>.log.
fuzz_target() {
  local target="$1" corpus="build/fuzz/corpus/$1"
  mkdir -p "$corpus"
  "build/fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$corpus" "fuzz/corpus/$target" \
    > "build/fuzz/$target.log" 2>&1
}

# Two targets at a time, one a core; each is reported when its pair ends.
passed=0
failed=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pair=("${targets[@]:i:2}")
  pids=()
  for target in "${pair[@]}"; do
    echo "== fuzz $target for ${seconds}s"
    fuzz_target "$target" &
    pids+=($!)
  done
  for j in "${!pair[@]}"; do
    target="${pair[j]}"
    log="build/fuzz/$target.log"
    if wait "${pids[j]}"; then
      echo "fuzz: $target passed"
      grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
      passed=$((passed + 1))
    else
      echo "fuzz: $target failed; its log follows"
      tail -n 60 "$log"
      failed=$((failed + 1))
    fi
  done
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

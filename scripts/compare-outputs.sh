# shellcheck shell=bash
# Sourced by the scripts that compare the output of another build of
# wd2brevlo-cli with the Linux build's (compare-windows.sh, compare-arm.sh),
# in the current folder. The caller sets
#   tag          the name its messages start with
#   reference    the command that runs the Linux build (an array)
#   other        the command that runs the other build (an array)
#   other_name   the other build's name in the messages
# and calls compare for each setting, then compare_result.

passed=0
failed=0

# compare NAME SOURCE_FOLDER "REFERENCE OPTIONS" "OTHER OPTIONS" [EXISTING]:
# converts every main log of the folder with both builds and compares what
# they wrote byte for byte. EXISTING, a folder, is copied into both output
# folders first: the logs that a run with --merge merges into.
compare() {
  local name="$1" source_folder="$2" reference_options="$3" other_options="$4"
  local existing="${5:-}"
  local status=ok
  if [ -n "$existing" ]; then
    cp -r "$existing" "reference-$name"
    cp -r "$existing" "other-$name"
  fi
  # shellcheck disable=SC2086  # the options are words
  "${reference[@]}" --quiet --all $reference_options --output "reference-$name" \
    "$source_folder" || status=failed
  local start end
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  "${other[@]}" --quiet --all $other_options --output "other-$name" "$source_folder" ||
    status=failed
  end=$(date +%s%N)
  # Every data line of the main logs must be in the monthly logs, so that
  # two empty folders cannot pass as equal.
  local main data_lines=0 written
  for main in "$source_folder"/*lg.txt; do
    data_lines=$((data_lines + $(wc -l < "$main") - 1))
  done
  written=$(cat "reference-$name"/???[0-9][0-9]log.txt 2> /dev/null | wc -l)
  [ "$written" -eq "$data_lines" ] || status=failed
  if [ "$status" = ok ] && diff -r "reference-$name" "other-$name" > "diff-$name.txt"; then
    passed=$((passed + 1))
    echo "$tag: $name: same output, $(find "other-$name" -type f | wc -l) files," \
      "$written lines in the monthly logs; $other_name run $(((end - start) / 1000000)) ms"
  else
    failed=$((failed + 1))
    echo "$tag: $name: the outputs differ, a run failed or lines are missing" \
      "($written of $data_lines lines in the monthly logs)"
    head -n 20 "diff-$name.txt" 2> /dev/null || true
  fi
}

# Prints the count; fails when a comparison failed.
compare_result() {
  echo "$tag: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

#!/bin/sh
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) and runs them.
#
#   fuzz/run.sh SECONDS   run every target for SECONDS seconds, starting from its seed corpus
#                         (new inputs go to build-fuzz/corpus/<target>, crashes to
#                         build-fuzz/artifacts/<target>/); prints executions and crashes
#   fuzz/run.sh --once    run every target once over each input of its seed corpus (for CI)
#
# A failure is reported with what failed (the check, or the sanitizer's or libFuzzer's summary)
# and the command that runs the saved input again; a crash input found is worth adding to
# fuzz/corpus/<target>/ once it is fixed.
# The build folder is build-fuzz/ beside this folder, or $SEQUORA_FUZZ_BUILD.
# Exit status: 0 when no target failed, 1 otherwise, 2 for a usage error.
set -eu

usage() { echo "usage: $0 SECONDS | --once" >&2; exit 2; }
[ $# -eq 1 ] || usage
mode=$1
case $mode in
  --once) ;;
  ''|*[!0-9]*) usage ;;
esac

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${SEQUORA_FUZZ_BUILD:-$root/build-fuzz}
targets="fuzz_item_file fuzz_calculation fuzz_number_boxes fuzz_scorer"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz/run.sh needs clang++ (apt-get install clang libclang-rt-dev)" >&2
  exit 1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_LAUNCHER="$root/scripts/compile-slot.sh" \
    -DSEQUORA_BUILD_FUZZ=ON -DSEQUORA_BUILD_GUI=OFF \
    -DSEQUORA_BUILD_TESTS=OFF -DSEQUORA_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target $targets >/dev/null

# The failure of one target: the line that says what failed, and how to run each saved input again.
report_failure() {
  target=$1 log=$2 artifacts=$3 since=$4
  reason=$(grep -m1 -E 'check failed|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|SUMMARY:' "$log" || true)
  echo "  ${reason:-no reason in the log; see $log}"
  found=0
  for input in $(find "$artifacts" -type f -newer "$since" | sort); do
    found=1
    echo "  reproduce: $build/fuzz/$target $input"
  done
  [ $found = 1 ] || echo "  no input was saved; the log is $log"
}

status=0
for target in $targets; do
  seeds=$here/corpus/$target
  artifacts=$build/artifacts/$target
  since=$build/$target.started
  mkdir -p "$artifacts"
  touch "$since"
  if [ "$mode" = --once ]; then
    if "$build/fuzz/$target" -runs=0 -artifact_prefix="$artifacts/" "$seeds" \
        >"$build/$target.log" 2>&1; then
      echo "$target: $(ls "$seeds" | wc -l) corpus inputs, no failure"
    else
      echo "$target: FAILED on a corpus input"
      report_failure "$target" "$build/$target.log" "$artifacts" "$since"
      status=1
    fi
    continue
  fi
  work=$build/corpus/$target
  mkdir -p "$work"
  failed=0
  "$build/fuzz/$target" -max_total_time="$mode" -max_len=16384 -timeout=20 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "$work" "$seeds" >"$build/$target.log" 2>&1 || failed=1
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$target.log" | tail -1)
  if [ $failed = 0 ]; then
    echo "$target: ${runs:-?} executions in ${mode}s, no crash"
  else
    echo "$target: FAILED after ${runs:-?} executions"
    report_failure "$target" "$build/$target.log" "$artifacts" "$since"
    status=1
  fi
done
exit $status

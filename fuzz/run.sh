#!/bin/sh
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) and runs them.
#
#   fuzz/run.sh SECONDS   run every target for SECONDS seconds, starting from its seed corpus
#                         (new inputs go to build-fuzz/corpus/<target>, crashes to
#                         build-fuzz/artifacts/<target>/); prints executions and crashes
#   fuzz/run.sh --once    run every target once over each input of its seed corpus (for CI)
#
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
    -DCMAKE_CXX_COMPILER=clang++ -DSEQUORA_BUILD_FUZZ=ON -DSEQUORA_BUILD_GUI=OFF \
    -DSEQUORA_BUILD_TESTS=OFF -DSEQUORA_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target $targets >/dev/null

status=0
for target in $targets; do
  seeds=$here/corpus/$target
  if [ "$mode" = --once ]; then
    if "$build/fuzz/$target" -runs=0 "$seeds" >"$build/$target.log" 2>&1; then
      echo "$target: $(ls "$seeds" | wc -l) corpus inputs, no failure"
    else
      echo "$target: FAILED (see $build/$target.log)"; tail -30 "$build/$target.log" >&2
      status=1
    fi
    continue
  fi
  work=$build/corpus/$target
  artifacts=$build/artifacts/$target
  mkdir -p "$work" "$artifacts"
  if "$build/fuzz/$target" -max_total_time="$mode" -max_len=16384 -timeout=20 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "$work" "$seeds" >"$build/$target.log" 2>&1; then
    result="no crash"
  else
    result="FAILED, see $artifacts/ and $build/$target.log"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$target.log" | tail -1)
  echo "$target: ${runs:-?} executions in ${mode}s, $(ls "$artifacts" | wc -l) crash inputs, $result"
done
exit $status

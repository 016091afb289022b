#!/usr/bin/env bash
# ./test.sh          install what is missing, build, and run every test headless
# ./test.sh quick    only the debug build and its tests
# The full run also builds and tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# builds the engine and scorer without Qt (and runs the measures' tests of that build on emulated
# older processors), runs the file layer's fault-injection test in a build of its own, builds and
# tests the engine and scorer for Windows (under wine), 64-bit ARM (under qemu-aarch64) and with
# clang and libc++ and compares those scorers' output with this machine's, makes and checks the
# Debian package from the debug build, builds the Python module's wheel and runs its tests,
# builds the R package and runs R CMD check (with its tests) on it, and runs each fuzz target
# over its corpus.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
sequora_ensure_packages "${SEQUORA_PACKAGES[@]}"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc 2>/dev/null || echo 2)

run_preset() {
  echo "=== $1 ==="
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}

run_preset debug
[ "${1:-}" = quick ] && exit 0
run_preset core-only
# The engine and the scorer for other systems and libraries: Windows (MinGW-w64, under wine),
# 64-bit ARM (under qemu-aarch64) and clang with libc++. They run beside the steps below, each
# with a share of the cores, and are waited for at the end; each compares its scorer with the
# core-only one byte for byte.
sequora_ensure_packages "${SEQUORA_CROSS_PACKAGES[@]}"
cross_logs=$(mktemp -d)
cross_pids=()
# A step below that fails ends the script only once these jobs have ended too (each cleans up
# after itself: its wine prefix, its temporary files).
trap 'for pid in "${cross_pids[@]}"; do wait "$pid" 2>/dev/null || true; done' EXIT
cross_jobs=$(( jobs / 3 > 2 ? jobs / 3 : 2 ))
for platform in windows aarch64 libcxx; do
  ( start=$(date +%s)
    scripts/cross-test.sh "$platform" "$cross_jobs" || exit 1
    echo "$platform: $(( $(date +%s) - start )) s" ) >"$cross_logs/$platform.log" 2>&1 &
  cross_pids+=($!)
done
# The measures choose their vector code by the processor at run time: their tests also run on
# emulated processors without popcnt and AVX2 (core2duo), without AVX2 (Nehalem) and with both
# (Haswell), so that every choice is tested whatever this machine has.
sequora_ensure_packages "${SEQUORA_CPU_PACKAGES[@]}"
echo "=== measures on other processors ==="
for cpu in core2duo Nehalem Haswell; do
  echo "-cpu $cpu"
  qemu-x86_64 -cpu "$cpu" build/core-only/tests/measures/measures_test --gtest_brief=1 \
    2> >(grep -v "TCG doesn't support requested feature" >&2)
done
# The file layer built with fault injection: every system call of its saves and appends fails
# in its turn, and each file must be left whole.
echo "=== fault injection ==="
cmake --preset faults >/dev/null
cmake --build --preset faults -j "$jobs" --target files_fault_test
build/faults/tests/files/files_fault_test --gtest_brief=1
echo "=== package ==="
scripts/check-package.sh build/debug
echo "=== Python module ==="
sequora_ensure_packages "${SEQUORA_PYTHON_PACKAGES[@]}"
scripts/python-module.sh test build/debug/cli/sequora-score
# The R package: assembled from r/ and the engine's sources, its tests' expected values
# written by the scorer just built; R CMD check --as-cran installs it and runs those tests.
sequora_ensure_packages "${SEQUORA_R_PACKAGES[@]}"
echo "=== R package ==="
scripts/build-r-package.sh build/core-only/cli/sequora-score
scripts/check-r-package.sh
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_preset asan

if [ -x fuzz/run.sh ]; then
  sequora_ensure_packages "${SEQUORA_FUZZ_PACKAGES[@]}"
  echo "=== fuzz corpus ==="
  fuzz/run.sh --once
fi
echo "=== other systems: windows, aarch64, libcxx ==="
cross_failed=0
for i in 0 1 2; do
  wait "${cross_pids[$i]}" || cross_failed=1
done
cat "$cross_logs"/windows.log "$cross_logs"/aarch64.log "$cross_logs"/libcxx.log
rm -rf "$cross_logs"
[ "$cross_failed" = 0 ] || { echo "a build for another system failed" >&2; exit 1; }
echo "All tests passed."

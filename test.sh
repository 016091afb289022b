#!/usr/bin/env bash
# ./test.sh          install what is missing, build, and run every test headless
# ./test.sh quick    only the debug build and its tests
# The full run also builds and tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# builds the engine and scorer without Qt (and runs the measures' tests of that build on emulated
# older processors), runs the file layer's fault-injection test in a build of its own, makes and
# checks the Debian package from the debug build, builds the Python module's wheel and runs its
# tests, and runs each fuzz target over its corpus.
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
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_preset asan

if [ -x fuzz/run.sh ]; then
  sequora_ensure_packages "${SEQUORA_FUZZ_PACKAGES[@]}"
  echo "=== fuzz corpus ==="
  fuzz/run.sh --once
fi
echo "All tests passed."

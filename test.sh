#!/usr/bin/env bash
# ./test.sh            install what is missing, build, and run every test headless
# ./test.sh --quick    only the debug build and its tests (`./test.sh quick` does the same)
#
# The full run's stages, each started as soon as what it needs is there, side by side:
#   debug         the debug build (windows, scorer, engine) and its tests
#   faults        the file layer built with fault injection (a build of its own): every system
#                 call of its saves and appends fails in its turn, and each file must be left
#                 whole
#   package       the Debian package made from the debug build, and checked
#   timing        the windows' timing programs, each once in a short form (debug build)
#   core-only     the engine and the scorer without Qt (release), and their tests
#   processors    the measures' tests of that build on emulated older processors
#   python        the Python module's wheel, built and tested
#   r             the R package, built and checked by R CMD check (with its tests)
#   asan          the build and tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz          each fuzz target over its corpus
#   windows, aarch64, libcxx
#                 the engine and scorer for Windows (under wine), 64-bit ARM (under qemu) and
#                 with clang and libc++, each scorer compared with this machine's byte for byte
#   windows-faults  the fault-injection test of the Windows build under wine, where the presets
#                 have that build
#   web           scripts/test-web.sh, when the project has it
# Each stage writes build/test-logs/STAGE.log. At the end a table gives every stage's tests
# passed, failed and skipped and its seconds, and the end of the log of each stage that failed.
# The builds share the machine's cores: all their compilers together take at most one slot per
# core (scripts/compile-slot.sh), whichever build they belong to.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
quick=
case "${1:-}" in
  "") ;;
  --quick | quick) quick=1 ;;
  *)
    echo "usage: ./test.sh [--quick]" >&2
    exit 2
    ;;
esac

source scripts/ensure-packages.sh
if [ -n "$quick" ]; then
  sequora_ensure_packages "${SEQUORA_PACKAGES[@]}"
else
  # One installation for every stage: a single look at the package lists.
  sequora_ensure_packages "${SEQUORA_PACKAGES[@]}" "${SEQUORA_CPU_PACKAGES[@]}" \
    "${SEQUORA_CROSS_PACKAGES[@]}" "${SEQUORA_PYTHON_PACKAGES[@]}" "${SEQUORA_R_PACKAGES[@]}" \
    "${SEQUORA_FUZZ_PACKAGES[@]}"
  # The web stage's own, where the project has that stage.
  if [ -x scripts/test-web.sh ] && [ -n "${SEQUORA_WEB_PACKAGES+set}" ]; then
    sequora_ensure_packages "${SEQUORA_WEB_PACKAGES[@]}"
  fi
fi
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc 2>/dev/null || echo 2)
export SEQUORA_JOBS=$jobs
# Tests at once per CTest run: three of them (debug, core-only, asan) run side by side, beside the
# emulated ones, and some tests time a reaction or wait for threads to overlap.
test_jobs=$((jobs / 2 > 2 ? jobs / 2 : 2))

logs=build/test-logs
state=$logs/.state
rm -rf "$logs"
mkdir -p "$state/slots"
for ((i = 1; i <= jobs; i++)); do : >"$state/slots/slot.$i"; done
export SEQUORA_COMPILE_SLOTS=$root/$state/slots
# The debug and core-only builds are what most stages wait for, and the asan build is the
# longest: until all three are built, two fifths of the slots are theirs (the other builds take
# the rest).
export SEQUORA_COMPILE_RESERVED=$((jobs * 2 / 5))
[ -n "$quick" ] || touch "$state/slots/busy.debug" "$state/slots/busy.core-only" "$state/slots/busy.asan"

# --- stages ------------------------------------------------------------------------------------
# A stage is a function run in the background with its output in its log. It may say that a
# part of its work is ready for others (ready STAGE.WHAT), and wait for such a part of another
# stage (await STAGE.WHAT), which fails when that stage ended without it.
ready() { : >"$state/$1.ready"; }
await() {
  local what
  for what in "$@"; do
    until [ -e "$state/$what.ready" ]; do
      [ ! -e "$state/${what%%.*}.done" ] || { echo "test.sh: ${what%%.*} failed before $what" >&2; return 1; }
      sleep 0.2
    done
  done
}

# Configure and build a preset; the tests of a build run separately. A build that others wait
# for gives up its reserved compile slots when it ends, built or not.
build_preset() {
  local status=0 configure=(cmake --preset "$1")
  # The configure step runs again only when the presets are newer than the build (the build runs
  # CMake itself when a CMakeLists.txt has changed).
  [ "build/$1/build.ninja" -nt CMakePresets.json ] && configure=(true)
  "${configure[@]}" >/dev/null && cmake --build --preset "$1" -j "$jobs" || status=$?
  rm -f "$SEQUORA_COMPILE_SLOTS/busy.$1"
  return "$status"
}

stage_debug() {
  build_preset debug
  ready debug.built
  ctest --preset debug -j "$test_jobs"
}
stage_faults() {
  [ "build/faults/build.ninja" -nt CMakePresets.json ] || cmake --preset faults >/dev/null
  cmake --build --preset faults -j "$jobs" --target files_fault_test
  build/faults/tests/files/files_fault_test --gtest_brief=1
}
stage_package() {
  await debug.built
  scripts/check-package.sh build/debug
}
# The windows' timing programs, each once and small: that they run to the end, not how fast.
stage_timing() {
  await debug.built
  local bin=build/debug/tests/ui program failed=0
  local -A runs=(
    [ui_calculate_timing]="1"
    [ui_details_timing]="10 1"
    [ui_print_timing]="1 '' 10 100"
    [ui_compare_timing]="1 100"
    [ui_task_timing]="20 100 both"
  )
  for program in "${!runs[@]}"; do
    [ -x "$bin/$program" ] || { echo "$program: not built"; failed=1; continue; }
    (eval "$bin/$program ${runs[$program]}" >"$logs/timing-$program.log" 2>&1) &
    runs[$program]=$!
  done
  for program in $(printf '%s\n' "${!runs[@]}" | sort); do
    [ -x "$bin/$program" ] || continue
    if wait "${runs[$program]}"; then
      echo "$program: ran to the end"
    else
      echo "$program: FAILED"
      cat "$logs/timing-$program.log"
      failed=1
    fi
    rm -f "$logs/timing-$program.log"
  done
  return "$failed"
}
stage_core_only() {
  build_preset core-only
  ready core-only.built
  ctest --preset core-only -j "$test_jobs"
}
# The measures choose their vector code by the processor at run time: their tests also run on
# emulated processors without popcnt and AVX2 (core2duo), without AVX2 (Nehalem) and with both
# (Haswell), so that every choice is tested whatever this machine has.
stage_processors() {
  await core-only.built
  local cpu failed=0
  for cpu in core2duo Nehalem Haswell; do
    qemu-x86_64 -cpu "$cpu" build/core-only/tests/measures/measures_test --gtest_brief=1 \
      >"$logs/processors-$cpu.log" 2>&1 &
    eval "pid_$cpu=$!"
  done
  for cpu in core2duo Nehalem Haswell; do
    echo "-cpu $cpu"
    eval "wait \$pid_$cpu" || failed=1
    grep -v "TCG doesn't support requested feature" "$logs/processors-$cpu.log" || true
    rm -f "$logs/processors-$cpu.log"
  done
  return "$failed"
}
stage_python() {
  scripts/python-module.sh wheel
  await core-only.built
  scripts/python-module.sh test build/core-only/cli/sequora-score --built
}
# The R package: assembled from r/ and the engine's sources, its tests' expected values written
# by the scorer of the core-only build; R CMD check --as-cran installs it and runs those tests.
stage_r() {
  await core-only.built
  scripts/build-r-package.sh build/core-only/cli/sequora-score
  scripts/check-r-package.sh
}
stage_asan() {
  build_preset asan
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --preset asan -j "$test_jobs"
}
stage_fuzz() {
  fuzz/run.sh --once
}
# The builds for other systems compare their scorer with the core-only one once they are built.
stage_cross() {
  SEQUORA_NATIVE_READY=$state/core-only.built.ready SEQUORA_NATIVE_FAILED=$state/core-only.done \
    scripts/cross-test.sh "$1" "$jobs"
}
# The fault-injection test of the Windows build, under wine, where the project has that build.
stage_windows_faults() {
  [ "build/windows-faults/build.ninja" -nt CMakePresets.json ] ||
    cmake --preset windows-faults >/dev/null
  cmake --build --preset windows-faults -j "$jobs" --target files_fault_test
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/sequora-wine-XXXXXX")
  export WINEPREFIX
  trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
  # Wine ends a program that crashed with status 0: the summary line must be there.
  local out
  out=$(cd build/windows-faults/tests/files && wine ./files_fault_test.exe --gtest_brief=1 2>&1)
  echo "$out"
  grep -q '^\[  PASSED  \] 2 tests' <<<"$out" && ! grep -q 'Unhandled' <<<"$out"
}
stage_windows() { stage_cross windows; }
stage_aarch64() { stage_cross aarch64; }
stage_libcxx() { stage_cross libcxx; }
stage_web() {
  scripts/test-web.sh
}

# --- running them ------------------------------------------------------------------------------
stages=(debug)
[ -n "$quick" ] || {
  stages+=(faults package timing core-only processors python r asan windows aarch64 libcxx)
  [ ! -x fuzz/run.sh ] || stages+=(fuzz)
  ! grep -q '"name": "windows-faults"' CMakePresets.json || stages+=(windows-faults)
  [ ! -x scripts/test-web.sh ] || stages+=(web)
}
now() { echo "${EPOCHREALTIME/,/.}"; }
started=$(now)
pids=()
for stage in "${stages[@]}"; do
  (
    set +e
    begin=$(now)
    # The stage itself runs with errexit, as a script of its own would.
    (
      set -e
      case $stage in debug | core-only | asan) ;; *) export SEQUORA_COMPILE_PRIORITY=low ;; esac
      "stage_${stage//-/_}"
    ) >"$logs/$stage.log" 2>&1 </dev/null &
    wait $!
    status=$?
    echo "$status $(awk -v a="$begin" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')" \
      >"$state/$stage.done"
    if [ "$status" = 0 ]; then echo "  $stage: done"; else echo "  $stage: FAILED"; fi
  ) &
  pids+=($!)
done
echo "test.sh: ${stages[*]} (logs in $logs/)"
# An interrupted run ends every stage (each cleans up after itself: wine prefixes, temporary
# folders).
trap 'kill -TERM "${pids[@]}" 2>/dev/null; exit 130' INT TERM
for pid in "${pids[@]}"; do wait "$pid" || true; done
trap - INT TERM

# --- the summary -------------------------------------------------------------------------------
# Tests counted from what each stage's tools print: CTest's summary and the tests it did not run,
# GoogleTest's, pytest's and testthat's summaries, the builds for other systems' lines, the fuzz
# targets' corpus inputs and the package and timing checks.
count_tests() {  # count_tests LOG : prints "passed failed skipped"
  awk '
    function add(p, f, s) { passed += p; failed += f; skipped += s; found = 1 }
    /tests passed, [0-9]+ tests? failed out of [0-9]+/ {
      for (i = 1; i <= NF; i++) { if ($i == "failed") f = $(i - 2); if ($i == "of") t = $(i + 1) }
      ctest_failed += f; ctest_total += t; ctest = 1 }
    /^[ \t]*[0-9]+ - .*\(Skipped\)$/ { ctest_skipped++ }
    /^\[  PASSED  \] [0-9]+ test/ { gtest_passed += $4 }
    /^\[  SKIPPED \] [0-9]+ test/ { gtest_skipped += $4 }
    /^\[  FAILED  \] [0-9]+ test/ { gtest_failed += $4 }
    /^[0-9]+ (passed|failed|skipped)|[0-9]+ passed.* in [0-9.]+s/ {
      for (i = 1; i < NF; i++) {
        w = $(i + 1); sub(/,$/, "", w)
        if (w == "passed") py_passed += $i; if (w == "failed") py_failed += $i
        if (w == "skipped") py_skipped += $i }
      py = 1 }
    /\[ FAIL [0-9]+ \| WARN [0-9]+ \| SKIP [0-9]+ \| PASS [0-9]+ \]/ {
      add($12 + 0, $3 + 0, $9 + 0) }
    /: [0-9]+ test binaries, [0-9]+ tests passed, [0-9]+ skipped/ { add($5, 0, $8) }
    /: [0-9]+ corpus inputs, no failure/ { add($2, 0, 0) }
    /: FAILED on a corpus input/ { add(0, 1, 0) }
    /^package: .* checked/ { add(1, 0, 0) }
    /: ran to the end$/ { add(1, 0, 0) }
    # node --test (TAP): "# pass 12", "# fail 0", "# skipped 1".
    /^# pass [0-9]+$/ { add($3, 0, 0) }
    /^# fail [0-9]+$/ { add(0, $3, 0) }
    /^# skipped [0-9]+$/ { add(0, 0, $3) }
    END {
      if (ctest) add(ctest_total - ctest_failed - ctest_skipped, ctest_failed, ctest_skipped)
      else if (py) add(py_passed, py_failed, py_skipped)
      else add(gtest_passed, gtest_failed, gtest_skipped)
      printf "%d %d %d\n", passed, failed, skipped
    }' "$1"
}

failed=()
total_passed=0 total_failed=0 total_skipped=0
printf '\n%-14s %8s %8s %8s %9s  %s\n' stage passed failed skipped seconds result
for stage in "${stages[@]}"; do
  read -r status seconds <"$state/$stage.done"
  read -r p f s < <(count_tests "$logs/$stage.log")
  result=ok
  if [ "$status" != 0 ]; then
    result=FAILED
    failed+=("$stage")
  fi
  printf '%-14s %8d %8d %8d %9s  %s\n' "$stage" "$p" "$f" "$s" "$seconds" "$result"
  total_passed=$((total_passed + p)) total_failed=$((total_failed + f))
  total_skipped=$((total_skipped + s))
done
printf '%-14s %8d %8d %8d %9s\n' all "$total_passed" "$total_failed" "$total_skipped" \
  "$(awk -v a="$started" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')"

for stage in "${failed[@]}"; do
  echo
  echo "=== $stage: the end of $logs/$stage.log ==="
  tail -n 40 "$logs/$stage.log"
done
[ "${#failed[@]}" = 0 ] || { echo "test.sh: failed: ${failed[*]}" >&2; exit 1; }
echo "All tests passed."

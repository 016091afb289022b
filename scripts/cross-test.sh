#!/usr/bin/env bash
# scripts/cross-test.sh windows|aarch64|libcxx [JOBS]
# Builds the engine, the scorer and their tests for another system or library and runs them:
#   windows  MinGW-w64 cross-build, tests and scorer under wine (a prefix in a temporary folder)
#   aarch64  64-bit ARM cross-build, tests and scorer under qemu-aarch64
#   libcxx   clang with libc++ on this machine
# For windows and aarch64 the scorer's output is then compared byte for byte with this machine's
# scorer (build/core-only, which must be built), an interrupted run is checked, and the scorer's
# speed is shown against this machine's. Prints a summary line per step; exits 1 on a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
platform=$1
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
native=build/core-only/cli/sequora-score

case "$platform" in
  windows)
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    # Two prefixes, the tests' and the comparison's, so that each has a wine server of its own
    # (a server serves its programs one request at a time).
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/sequora-wine-XXXXXX")
    compare_prefix=$(mktemp -d "${TMPDIR:-/tmp}/sequora-wine-XXXXXX")
    export WINEPREFIX
    # The wine servers of these prefixes alone are ended, and the prefixes removed, however the
    # run ends.
    trap 'for prefix in "$WINEPREFIX" "$compare_prefix"; do
            WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true; rm -rf "$prefix"
          done' EXIT
    emulator=(wine)
    suffix=.exe
    ;;
  aarch64)
    emulator=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
    suffix=
    ;;
  libcxx)
    emulator=()
    suffix=
    ;;
  *)
    echo "usage: $0 windows|aarch64|libcxx [JOBS]" >&2
    exit 2
    ;;
esac

if [ "$platform" = windows ]; then
  # Makes the prefixes (some seconds) while the build runs; their servers are kept for the runs
  # below.
  wineboot -i >/dev/null 2>&1 &
  boot=$!
  WINEPREFIX=$compare_prefix wineboot -i >/dev/null 2>&1 &
  compare_boot=$!
fi
step=$SECONDS
log=$(mktemp)
# The configure step runs again only when the presets are newer than the build (the build runs
# CMake itself when a CMakeLists.txt has changed).
configure=(cmake --preset "$platform")
[ "build/$platform/build.ninja" -nt CMakePresets.json ] && configure=(true)
if ! { "${configure[@]}" && cmake --build --preset "$platform" -j "$jobs"; } >"$log" 2>&1
then
  grep -E "error|FAILED" "$log" | head -40 >&2 || tail -40 "$log" >&2
  rm -f "$log"
  echo "$platform: build failed" >&2
  exit 1
fi
rm -f "$log"
build=build/$platform
echo "$platform: built in $((SECONDS - step)) s"
step=$SECONDS

if [ "$platform" = windows ]; then
  wait "$boot" "$compare_boot" || true
  wineserver -p >/dev/null 2>&1 || true
  WINEPREFIX=$compare_prefix wineserver -p >/dev/null 2>&1 || true
fi

# Every test binary under the emulator (from its own folder, as CTest runs it), each in
# $SEQUORA_CROSS_SHARDS shards of its tests (GoogleTest's own sharding; the tests are
# independent, as CTest runs each in a process of its own natively), all side by side: 4 under
# wine, whose server rather than the processor is what they wait for, 2 under qemu, 1 natively.
case "$platform" in windows) shards=4 ;; aarch64) shards=2 ;; *) shards=1 ;; esac
shards=${SEQUORA_CROSS_SHARDS:-$shards}
work=$(mktemp -d)
run_binary() {  # run_binary TEST SHARD LOG
  local test=$1 shard=$2 log=$3
  # A binary that hangs under the emulator (a child that cannot start, say) fails after 10 minutes.
  run_test() {
    local status=0
    (cd "$(dirname "$test")" && GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
      timeout 600 "${emulator[@]}" "./$(basename "$test")" --gtest_brief=1) >"$log" 2>&1 ||
      status=$?
    # What a failed run's log shows besides the program's own output.
    [ "$status" = 0 ] || echo "(shard $shard of $shards ended with status $status)" >>"$log"
    return "$status"
  }
  # A run counts only with GoogleTest's summary and without a crash: wine reports a crash
  # ("Unhandled page fault", its debugger's backtrace) and still ends the program with status 0.
  finished() {
    grep -q '^\[  PASSED  \]' "$log" && ! grep -q '^\[  FAILED  \]' "$log" &&
      ! grep -q '^wine: Unhandled\|^Unhandled exception' "$log"
  }
  # Under load the wine server can drop a client ("wine client error: ... Connection reset by
  # peer"), which ends the program whatever it was doing, or the emulator can end before the
  # program has written a line: such a run, and only such a run, is made once more (and said).
  # A test that fails, or a program that crashes, fails.
  local attempts=1
  until run_test && finished; do
    if { grep -q "^wine client error" "$log" || ! grep -q '^\[' "$log"; } && [ "$attempts" -lt 2 ]; then
      echo "$platform: $(basename "$test") shard $shard: no run of its tests ($(head -c 200 "$log" | tr '\n' ' ')); once more" >&2
    else
      grep -q '^\[  PASSED  \]' "$log" ||
        echo "(shard $shard of $shards: no summary of GoogleTest in its output)" >>"$log"
      return 1
    fi
    attempts=$((attempts + 1))
  done
}
tests=()
pids=()
for test in "$build"/tests/*/*_test"$suffix"; do
  [ -f "$test" ] || continue
  for ((shard = 0; shard < shards; shard++)); do
    run_binary "$test" "$shard" "$work/${#tests[@]}.log" &
    pids+=($!)
    tests+=("$test")
  done
done
# The scorer's output compared with this machine's, beside the tests.
compare=
if [ "$platform" != libcxx ]; then
  (
    [ -z "${compare_prefix:-}" ] || export WINEPREFIX=$compare_prefix
    # Run beside the native build (test.sh), the comparison waits for that build's scorer.
    if [ -n "${SEQUORA_NATIVE_READY:-}" ]; then
      until [ -e "$SEQUORA_NATIVE_READY" ]; do
        [ ! -e "${SEQUORA_NATIVE_FAILED:-/nonexistent}" ] ||
          { echo "$platform: the native scorer was not built" >&2; exit 1; }
        sleep 0.2
      done
    fi
    scripts/compare-scorers.sh "$platform" "$native" -- "${emulator[@]}" "$build/cli/sequora-score$suffix"
  ) >"$work/compare.log" 2>&1 &
  compare=$!
fi
passed=0
skipped=0
binaries=0
failed=0
for i in "${!tests[@]}"; do
  log=$work/$i.log
  if ! wait "${pids[$i]}"; then
    cat "$log" >&2
    echo "$platform: $(basename "${tests[$i]}") FAILED" >&2
    failed=1
    continue
  fi
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log")
  s=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$log")
  passed=$((passed + ${p:-0}))
  skipped=$((skipped + ${s:-0}))
done
binaries=$(printf '%s\n' "${tests[@]}" | sort -u | grep -c . || true)
if [ -n "$compare" ]; then
  wait "$compare" || failed=1
  cat "$work/compare.log"
fi
rm -rf "$work"
[ "$failed" = 0 ] || exit 1
echo "$platform: $binaries test binaries, $passed tests passed, $skipped skipped" \
  "(with the comparison: $((SECONDS - step)) s)"
step=$SECONDS
[ "$binaries" -gt 0 ] || { echo "$platform: no test binary found" >&2; exit 1; }

[ "$platform" = libcxx ] && exit 0

scorer=("${emulator[@]}" "$build/cli/sequora-score$suffix")

if [ "$platform" = windows ]; then
  # Names in other scripts written and appended to, and wildcards, which cmd.exe and PowerShell
  # leave to the program: the bytes of this machine's scorer, whose shell expanded them.
  work=$(mktemp -d)
  for name in p1 p10 p2; do cp examples/digits.set1.txt "$work/$name.txt"; done
  cp examples/digits.set2.txt "$work/参加者.txt"
  for side in native windows; do
    run_side() { if [ $side = native ]; then "$native" "$@"; else "${scorer[@]}" "$@"; fi; }
    for run in 1 2; do
      run_side --range 0 9 --format csv --output "$work/Ergebnisse-ü-$side.csv" "$work/参加者.txt" \
        2>>"$work/$side.err"
    done
    if [ $side = native ]; then
      "$native" --range 0 9 --format json "$work"/p*.txt >"$work/$side.json" 2>>"$work/$side.err"
    else
      "${scorer[@]}" --range 0 9 --format json "$work/p*.txt" >"$work/$side.json" 2>>"$work/$side.err"
    fi
  done
  if ! cmp -s "$work/Ergebnisse-ü-native.csv" "$work/Ergebnisse-ü-windows.csv" ||
    ! cmp -s "$work/native.json" "$work/windows.json" || [ -s "$work/windows.err" ]; then
    echo "windows: names and wildcards differ from this machine's scorer: $(cat "$work/windows.err")" >&2
    rm -rf "$work"
    exit 1
  fi
  echo "windows: a name in another script appended to twice, and p*.txt: the bytes of this machine's scorer"
  rm -rf "$work"
fi

# An interrupt in the middle of a long run: the line being written is finished, then the run
# stops with 130 and says how many sets it wrote. Under wine a SIGINT to the program is the
# Ctrl+C of its console, so this is the console control handler's test.
work=$(mktemp -d)
"${scorer[@]}" --range 1 150 --random 1000 --iterations 32767 >"$work/out.txt" 2>"$work/err.txt" &
child=$!
for _ in $(seq 200); do
  [ "$(stat -c %s "$work/out.txt")" -gt 200000 ] && break
  sleep 0.05
done
kill -INT "$child"
status=0
wait "$child" || status=$?
lines=$(grep -c $'\r$' "$work/out.txt" || true)
whole=$(awk -F'\t' 'NF != 491 { bad++ } END { print bad + 0 }' "$work/out.txt")
if [ "$status" != 130 ] || [ "$whole" != 0 ] ||
  [ "$(cat "$work/err.txt")" != "sequora-score: interrupted after $lines sets" ]; then
  echo "$platform: interrupted run: status $status, $whole torn lines, stderr: $(cat "$work/err.txt")" >&2
  rm -rf "$work"
  exit 1
fi
echo "$platform: Ctrl+C after $lines sets: whole lines, status 130 ($((SECONDS - step)) s)"
step=$SECONDS
rm -rf "$work"

# The scorer's speed against this machine's, only to show nothing pathological: sets per
# second of a seeded run, less the time the emulator takes to start a program (--version).
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | awk '{ print $1 - $3 }'
}
run=(--range 0 9 --random 100 --iterations 30000 --seed 1)
nativeTime=$(seconds "$native" "${run[@]}")
otherTime=$(seconds "${scorer[@]}" "${run[@]}")
# The quickest of three starts: a start now and then waits for the emulator's own housekeeping.
otherStart=$(for _ in 1 2 3; do seconds "${scorer[@]}" --version; done | sort -g | head -1)
echo "$nativeTime $otherTime $otherStart" | awk -v name="$platform" '{
  native = 30000 / $1; other = 30000 / ($2 - $3)
  printf "%s: %.0f sets per second (after %.2f s to start), this machine %.0f: %.2f of native\n",
    name, other, $3, native, other / native
}'

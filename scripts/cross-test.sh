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
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/sequora-wine-XXXXXX")
    export WINEPREFIX
    # The wine server of this prefix alone is ended, and the prefix removed, however the run ends.
    trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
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

log=$(mktemp)
if ! { cmake --preset "$platform" && cmake --build --preset "$platform" -j "$jobs"; } >"$log" 2>&1
then
  grep -E "error|FAILED" "$log" | head -40 >&2 || tail -40 "$log" >&2
  rm -f "$log"
  echo "$platform: build failed" >&2
  exit 1
fi
rm -f "$log"
build=build/$platform

if [ "$platform" = windows ]; then
  # Makes the prefix once (some seconds), and keeps its server for the runs that follow.
  wineboot -i >/dev/null 2>&1 || true
  wineserver -p >/dev/null 2>&1 || true
fi

# Every test binary once, whole, under the emulator (from its own folder, as CTest runs it).
passed=0
skipped=0
binaries=0
for test in "$build"/tests/*/*_test"$suffix" "$build"/tests/*/*_tests"$suffix"; do
  [ -f "$test" ] || continue
  log=$(mktemp)
  # A binary that hangs under the emulator (a child that cannot start, say) fails after 10 minutes.
  run_test() {
    (cd "$(dirname "$test")" && timeout 600 "${emulator[@]}" "./$(basename "$test")" \
      --gtest_brief=1) >"$log" 2>&1
  }
  # A run counts only with GoogleTest's summary and without a crash: wine reports a crash
  # ("Unhandled page fault", its debugger's backtrace) and still ends the program with status 0.
  finished() {
    grep -q '^\[  PASSED  \]' "$log" && ! grep -q '^\[  FAILED  \]' "$log" &&
      ! grep -q '^wine: Unhandled\|^Unhandled exception' "$log"
  }
  # Under load the wine server can drop a client ("wine client error: ... Connection reset by
  # peer"), which ends the program whatever it was doing: such a run is made once more. A program
  # of the MinGW runtime can crash at the end of a worker thread, in the runtime's own clean-up of
  # thread-local objects (_pthread_cleanup_dest frees an object whose memory it has already given
  # back): such a run is made up to twice more, and said. A test that fails fails.
  attempts=1
  until run_test && finished; do
    if grep -q "^wine client error" "$log" && [ "$attempts" -lt 2 ]; then
      :
    elif grep -q "Unhandled" "$log" && [ "$attempts" -lt 3 ]; then
      echo "$platform: $(basename "$test") crashed at a thread's end under wine; once more" >&2
    else
      attempts=0
      break
    fi
    attempts=$((attempts + 1))
  done
  if [ "$attempts" = 0 ]; then
    cat "$log" >&2
    rm -f "$log"
    echo "$platform: $(basename "$test") FAILED" >&2
    exit 1
  fi
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log")
  s=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$log")
  rm -f "$log"
  passed=$((passed + ${p:-0}))
  skipped=$((skipped + ${s:-0}))
  binaries=$((binaries + 1))
done
echo "$platform: $binaries test binaries, $passed tests passed, $skipped skipped"
[ "$binaries" -gt 0 ] || { echo "$platform: no test binary found" >&2; exit 1; }

[ "$platform" = libcxx ] && exit 0

if [ "$platform" = windows ]; then
  # The file layer's fault injection, built for Windows (the saves' Win32 calls and the append
  # primitives failing in turn), under wine.
  log=$(mktemp)
  if ! { cmake --preset windows-faults && cmake --build --preset windows-faults -j "$jobs" \
      --target files_fault_test; } >"$log" 2>&1; then
    grep -E "error|FAILED" "$log" | head -40 >&2 || tail -40 "$log" >&2
    rm -f "$log"
    echo "windows: fault-injection build failed" >&2
    exit 1
  fi
  if ! (cd build/windows-faults/tests/files && timeout 600 wine ./files_fault_test.exe \
      --gtest_brief=1) >"$log" 2>&1 || ! grep -q '^\[  PASSED  \] 2 tests' "$log"; then
    cat "$log" >&2
    rm -f "$log"
    echo "windows: files_fault_test FAILED" >&2
    exit 1
  fi
  echo "windows: fault injection: $(grep -h '^\[ counts' "$log" | sed 's/^\[ counts   \] //' | paste -sd ';' -)"
  rm -f "$log"
fi

scorer=("${emulator[@]}" "$build/cli/sequora-score$suffix")
scripts/compare-scorers.sh "$platform" "$native" -- "${scorer[@]}"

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
echo "$platform: Ctrl+C after $lines sets: whole lines, status 130"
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

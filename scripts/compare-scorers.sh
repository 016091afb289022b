#!/usr/bin/env bash
# scripts/compare-scorers.sh NAME REFERENCE -- COMMAND...
# Runs the same scorer calls through REFERENCE (the scorer of this machine) and through COMMAND
# (a cross-built scorer under its emulator, such as `wine build/windows/cli/sequora-score.exe`),
# and compares standard output, standard error, the exit status and the file written by
# --output byte for byte: the examples and seeded --random runs, in every format, with the
# extended indices and a baseline. Prints one line with the count; exits 1 on the first
# difference, after showing it.
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1
reference=$2
shift 3
other=("$@")

work=$(mktemp -d "${TMPDIR:-/tmp}/sequora-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
examples=$PWD/examples

# A baseline drawn by the reference, read by both.
"$reference" --range 0 9 --random 100 --iterations 300 --seed 11 --output "$work/baseline.txt" \
  >/dev/null 2>&1
printf '1 2 3\r\n4 5\r\n' >"$work/short.txt"
: >"$work/empty.txt"
# Names in other scripts than ASCII, which a Windows build must take from its wide command line.
cp "$examples/digits.set1.txt" "$work/Bär.txt"
cp "$examples/digits.set2.txt" "$work/参加者.txt"
cp "$examples/digits.alternatives.txt" "$work/Alternativen-ä.txt"

calls=(
  "--alternatives $examples/digits.alternatives.txt $examples/digits.set1.txt $examples/digits.set2.txt"
  "--alternatives $examples/letters.alternatives.txt $examples/letters.set1.txt"
  "--range 0 9 $examples/digits.set1.txt $examples/digits.set2.txt $examples/letters.set1.txt"
  "--alternatives $work/Alternativen-ä.txt $work/Bär.txt $work/参加者.txt"
  "--range 0 9 --baseline $work/baseline.txt $examples/digits.set1.txt $examples/digits.set2.txt"
  "--range 0 9 --extended $examples/digits.set1.txt $examples/digits.set2.txt"
  "--range 1 5 $work/short.txt $work/empty.txt $work/missing.txt $work $examples/digits.set1.txt"
  "--range 1 10 --random 100 --iterations 400 --seed 1"
  "--range 1 10 --random 100 --iterations 400 --seed 1 --jobs 4"
  "--range 0 9 --jobs 3 $examples/digits.set1.txt $examples/digits.set2.txt $examples/letters.set1.txt"
  "--range 1 2 --random 20 --iterations 300 --seed 2"
  "--range 1 26 --random 250 --iterations 200 --seed 3 --extended"
  "--range 1 150 --random 1000 --iterations 40 --seed 4"
  "--range 1 150 --random 10 --iterations 50 --seed 5"
  "--range 0 9 --random 100 --iterations 200 --seed 6 --baseline $work/baseline.txt"
)
formats=(results json csv text)

# Every call is compared in a job of its own, side by side (an emulated scorer is slow to start),
# each with its own folder for the outputs; the first difference ends the comparison.
compare_call() {  # compare_call CALL FOLDER : prints "compared retried"
  local call=$1 out=$2 format where part compared=0 retried=0
  mkdir -p "$out"
  for format in "${formats[@]}"; do
    # --baseline and --extended have no room in a results line: the refusal is compared too.
    for where in stdout file; do
      args=($call --format "$format")
      # One run of a side: its standard output, standard error, status and --output file.
      run_side() {
        local side=$1 status=0
        rm -f "$out/out.txt"
        if [ "$side" = reference ]; then
          "$reference" "${args[@]}" "${args_out[@]}" >"$out/$side.stdout" 2>"$out/$side.stderr" \
            || status=$?
        else
          "${other[@]}" "${args[@]}" "${args_out[@]}" >"$out/$side.stdout" 2>"$out/$side.stderr" \
            || status=$?
        fi
        echo "$status" >"$out/$side.status"
        if [ -e "$out/out.txt" ]; then mv "$out/out.txt" "$out/$side.file"; else : >"$out/$side.file"; fi
      }
      differing() {
        local part
        for part in stdout stderr status file; do
          cmp -s "$out/reference.$part" "$out/other.$part" || { echo "$part"; return 0; }
        done
        return 1
      }
      [ "$where" = file ] && args_out=(--output "$out/out.txt") || args_out=()
      run_side reference
      run_side other
      # The scorer's output is the same on every run; an emulator that fails now and then under
      # load (wine's own "wine client error" on standard error) is given one more try, and only
      # a difference seen twice counts.
      if part=$(differing); then
        retried=$((retried + 1))
        run_side other
        if part=$(differing); then
          echo "compare $name: $part differs for: $call --format $format ($where)" >&2
          diff <(head -c 2000 "$out/reference.$part" | od -c) \
            <(head -c 2000 "$out/other.$part" | od -c) | head -20 >&2 || true
          return 1
        fi
      fi
      compared=$((compared + 1))
    done
  done
  echo "$compared $retried"
}

pids=()
for i in "${!calls[@]}"; do
  compare_call "${calls[$i]}" "$work/call$i" >"$work/call$i.count" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" = 0 ] || exit 1
read -r compared retried < <(cat "$work"/call*.count | awk '{ c += $1; r += $2 } END { print c, r }')
echo "compare $name: $compared of $compared scorer runs byte for byte (stdout, stderr, status," \
  "--output file)$([ "$retried" = 0 ] || echo ", $retried of them on a second try")"

#!/usr/bin/env bash
# The cost of `--output FILE` next to standard output redirected to a file (`> FILE`), for a
# seeded `--random` run of small sets (k = 10, N = 100), where writing is most of the work:
# seconds per run, the median of ROUNDS runs of each, and their ratio, on one thread and on
# every core (--jobs 1 and --jobs 0).
#
#   scripts/bench-output.sh [ROUNDS] [-- SCORER COMMAND...]
#
# The scorer defaults to the release build's; any command may be given instead, such as
#   scripts/bench-output.sh 3 -- wine build/windows/cli/sequora-score.exe
# (under wine, with WINEPREFIX and WINEDEBUG=-all set by the caller). SETS (default 30000 on
# this machine, 10000 under an emulator) sets the run's length. The files are written into a
# temporary folder on the disk of TMPDIR and removed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
shift || true
if [[ ${1:-} == -- ]]; then
    shift
    scorer=("$@")
    sets=${SETS:-10000}
else
    scorer=("$root/build/release/cli/sequora-score")
    sets=${SETS:-30000}
    if [[ ! -x ${scorer[0]} ]]; then
        echo "bench-output: no scorer at ${scorer[0]} (build the release preset first)" >&2
        exit 1
    fi
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }

# Seconds of one run, its output to a new file `--output` or `> FILE`.
run_once() {  # how jobs
    local how=$1 jobs=$2 start end
    rm -f "$work/out.txt"
    local args=(--range 0 9 --random 100 --iterations "$sets" --seed 1 --jobs "$jobs")
    start=$(now)
    if [[ $how == output ]]; then
        "${scorer[@]}" "${args[@]}" --output "$work/out.txt" >/dev/null 2>&1
    else
        "${scorer[@]}" "${args[@]}" >"$work/out.txt" 2>/dev/null
    fi
    end=$(now)
    echo "$end - $start" | awk '{ printf "%.3f\n", $1 - $3 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf "%-8s %12s %12s %8s   (%s sets, %s rounds, load %s)\n" jobs "stdout s" "--output s" ratio \
    "$sets" "$rounds" "$(cut -d' ' -f1-3 /proc/loadavg)"
for jobs in 1 0; do
    plain=() output=()
    for _ in $(seq "$rounds"); do
        plain+=("$(run_once stdout "$jobs")")
        output+=("$(run_once output "$jobs")")
    done
    p=$(printf "%s\n" "${plain[@]}" | median)
    o=$(printf "%s\n" "${output[@]}" | median)
    echo "$jobs $p $o" | awk '{ printf "%-8s %12.3f %12.3f %8.2f\n", $1, $2, $3, $3 / $2 }'
done

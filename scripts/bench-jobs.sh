#!/usr/bin/env bash
# Scaling of `sequora-score --jobs`: sets per second of a seeded `--random` run on 1, 2, 4, 8
# and all cores, next to the same number of separate one-thread processes (each with a seed and
# an output of its own), which is what the machine gives without any sharing at all.
#
#   scripts/bench-jobs.sh [SCORER] [ROUNDS]
#
# SCORER defaults to the release build's scorer. Every round runs every case once, the cases
# interleaved, so that a machine whose speed drifts from minute to minute (a virtual machine
# under a busy host) slows all of them alike; the table gives each case's best round and its
# median. Each run takes about a second: the number of sets grows with the threads. Output goes
# to /dev/null, so the figures are the scorer's own cost, not the disk's.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
scorer=${1:-$root/build/release/cli/sequora-score}
rounds=${2:-5}
size=${SIZE:-1000}
cores=$(nproc)
threads=(1 2 4 8)
[[ $cores -gt 8 ]] && threads+=("$cores")
ks=(10 150)

if [[ ! -x $scorer ]]; then
    echo "bench-jobs: no scorer at $scorer (build the release preset first)" >&2
    exit 1
fi

# Sets a run of one thread scores in about a second at k.
declare -A perSecond=([10]=40000 [150]=25000)

now() { date +%s.%N; }

# One run; prints sets per second.
run_threads() {  # k threads
    local k=$1 n=$2 sets=$((perSecond[$1] * $2)) start end
    start=$(now)
    "$scorer" --range 1 "$k" --random "$size" --iterations "$sets" --seed 7 --jobs "$n" >/dev/null
    end=$(now)
    echo "$sets / ($end - $start)" | bc -l
}

run_processes() {  # k processes
    local k=$1 n=$2 sets=${perSecond[$1]} start end i
    start=$(now)
    for ((i = 1; i <= n; i++)); do
        "$scorer" --range 1 "$k" --random "$size" --iterations "$sets" --seed "$i" --jobs 1 \
            >/dev/null &
    done
    wait
    end=$(now)
    echo "$sets * $n / ($end - $start)" | bc -l
}

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((round = 1; round <= rounds; round++)); do
    for k in "${ks[@]}"; do
        for n in "${threads[@]}"; do
            echo "threads $k $n $(run_threads "$k" "$n")" >>"$results"
            [[ $n -gt 1 ]] && echo "processes $k $n $(run_processes "$k" "$n")" >>"$results"
        done
    done
    echo "round $round of $rounds done" >&2
done

# Best and median per case; ratios against the best (and median) one-thread run at the same k.
awk -v cores="$cores" '
    { v[$1 " " $2 " " $3] = v[$1 " " $2 " " $3] " " $4 }
    function stats(key,    a, n, i, j, t) {
        n = split(substr(v[key], 2), a, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        best = a[n]; median = (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END {
        split("10 150", ks, " ")
        printf "| k | N | threads, sets/s (best / median) | x one thread | x N | processes, sets/s (best / median) | x one thread | threads / processes |\n"
        printf "|---|---|---|---|---|---|---|---|\n"
        for (ki = 1; ki <= 2; ki++) {
            k = ks[ki]
            stats("threads " k " 1"); one = best; oneMedian = median
            for (n = 1; n <= cores; n++) {
                key = "threads " k " " n
                if (!(key in v)) continue
                stats(key); tb = best; tm = median
                line = sprintf("| %d | %d | %.0f / %.0f | %.2f / %.2f | %.2f | ", k, n, tb, tm, tb / one, tm / oneMedian, tb / one / n)
                pkey = "processes " k " " n
                if (pkey in v) {
                    stats(pkey)
                    line = line sprintf("%.0f / %.0f | %.2f / %.2f | %.2f |", best, median, best / one, median / oneMedian, tb / best)
                } else {
                    line = line "— | — | — |"
                }
                print line
            }
        }
    }' "$results"

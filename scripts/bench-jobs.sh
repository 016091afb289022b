#!/usr/bin/env bash
# Scaling of `sequora-score --jobs`: sets per second of a seeded `--random` run on 1, 2, 4, 8
# and all cores, next to the same number of separate one-thread processes (each with a seed and
# an output of its own), which is what the machine gives without any sharing at all.
#
#   scripts/bench-jobs.sh [SCORER] [ROUNDS]
#
# SCORER defaults to the release build's scorer. Every round runs every case once. Each run
# takes about a second: the number of sets grows with the threads. Output goes to /dev/null, so
# the figures are the scorer's own cost, not the disk's. The ratios are the medians over the
# rounds of each run against the one-thread runs just before and after it (see below).
#
# A second table gives the cases where a user waits longest, each the median over the rounds on
# one thread and on all cores: --extended at k = 20 beside the N where the regularity index's
# windows grow from 400 to 800 responses (N = 799 and 800), and --baseline with a baseline of
# 1,000,000 lines (N = 100, k = 10, written once) for one drawn set, which is the read alone.
#
# A third table gives sets per second on one thread for each path of the measures' kernels that
# the processor runs (SEQUORA_KERNELS=scalar, sse2, avx2, avx512): the classic battery at N = 100
# and 1000 with k = 10 and 150, and --extended beside the N where the regularity index's windows
# shrink (N = 999 and 1000 at k = 10, 799 and 800 at k = 20), each the median over the rounds.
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
declare -A perSecond=([10]=30000 [150]=20000)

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
# Each run of N threads (and of N processes) is timed between two one-thread runs at the same
# k, and compared with their mean: the machine's drift cancels out of the ratio as long as it
# is slower than a few seconds. The table gives each case's median over the rounds.
for ((round = 1; round <= rounds; round++)); do
    for k in "${ks[@]}"; do
        before=$(run_threads "$k" 1)
        for n in "${threads[@]}"; do
            [[ $n -eq 1 ]] && continue
            t=$(run_threads "$k" "$n")
            p=$(run_processes "$k" "$n")
            after=$(run_threads "$k" 1)
            echo "$k $n $before $after $t $p" >>"$results"
            before=$after
        done
    done
    echo "round $round of $rounds done" >&2
done

# The cases where a user waits longest (second table).
median_of() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
baseline=$(mktemp)
trap 'rm -f "$results" "$baseline"' EXIT
"$scorer" --range 0 9 --random 100 --iterations 1000000 --seed 11 --jobs 0 >"$baseline"
declare -A cases=()
for ((round = 1; round <= rounds; round++)); do
    for n in 799 800; do
        for jobs in 1 0; do
            sets=$((jobs == 1 ? 400 : 400 * cores))
            start=$(now)
            "$scorer" --range 1 20 --random "$n" --iterations "$sets" --seed 7 --jobs "$jobs" \
                --format csv --extended >/dev/null
            end=$(now)
            cases["extended $n $jobs"]+=" $(echo "$sets / ($end - $start)" | bc -l)"
        done
    done
    for jobs in 1 0; do
        start=$(now)
        "$scorer" --range 0 9 --random 100 --iterations 1 --seed 7 --jobs "$jobs" --format csv \
            --baseline "$baseline" >/dev/null
        end=$(now)
        cases["baseline $jobs"]+=" $(echo "$end - $start" | bc -l)"
    done
done

awk '
    function median(list,    a, n, i, j, t) {
        n = split(substr(list, 2), a, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    {
        key = $1 " " $2; one = ($3 + $4) / 2
        keys[key] = 1; ks[$1] = 1; ns[$2] = 1
        single[$1] = single[$1] " " $3 " " $4
        thr[key] = thr[key] " " $5; proc[key] = proc[key] " " $6
        tr[key] = tr[key] " " $5 / one; pr[key] = pr[key] " " $6 / one; tp[key] = tp[key] " " $5 / $6
    }
    END {
        printf "| k | N | threads, sets/s | x one thread | x N | processes, sets/s | x one thread | threads / processes |\n"
        printf "|---|---|---|---|---|---|---|---|\n"
        for (k = 1; k <= 1000; k++) {
            if (!(k in ks)) continue
            printf "| %d | 1 | %.0f | 1 | 1 | — | — | — |\n", k, median(single[k])
            for (n = 2; n <= 1024; n++) {
                key = k " " n
                if (!(key in keys)) continue
                printf "| %d | %d | %.0f | %.2f | %.2f | %.0f | %.2f | %.2f |\n", k, n, median(thr[key]), median(tr[key]), median(tr[key]) / n, median(proc[key]), median(pr[key]), median(tp[key])
            }
        }
    }' "$results"

echo
printf "| case | one thread | all %d cores |\n|---|---|---|\n" "$cores"
for n in 799 800; do
    printf "| --extended, N = %d, k = 20 | %.0f sets/s | %.0f sets/s |\n" "$n" \
        "$(median_of <<<"${cases["extended $n 1"]}")" "$(median_of <<<"${cases["extended $n 0"]}")"
done
printf "| --baseline of 1,000,000 lines, one set | %.2f s | %.2f s |\n" \
    "$(median_of <<<"${cases["baseline 1"]}")" "$(median_of <<<"${cases["baseline 0"]}")"

# Each kernel path on one thread (third table). A path the processor lacks is left out: the
# scorer would take the best one it has instead.
paths=(scalar sse2)
grep -qw avx2 /proc/cpuinfo 2>/dev/null && paths+=(avx2)
grep -qw avx512_vpopcntdq /proc/cpuinfo 2>/dev/null && grep -qw avx512f /proc/cpuinfo && paths+=(avx512)
kernel_cases=("100 10" "100 150" "1000 10" "1000 150" "999 10 x" "1000 10 x" "799 20 x" "800 20 x")
declare -A perPath=()
for ((round = 1; round <= rounds; round++)); do
    for path in "${paths[@]}"; do
        for c in "${kernel_cases[@]}"; do
            read -r n k extended <<<"$c"
            if [[ -n $extended ]]; then sets=$((n >= 900 ? 1000 : 600)); else sets=$((n >= 1000 ? 30000 : 100000)); fi
            start=$(now)
            SEQUORA_KERNELS=$path "$scorer" --range 1 "$k" --random "$n" --iterations "$sets" --seed 7 \
                --format csv ${extended:+--extended} >/dev/null
            end=$(now)
            perPath["$path $c"]+=" $(echo "$sets / ($end - $start)" | bc -l)"
        done
    done
done
echo
printf "| sets/s on one thread |"; for path in "${paths[@]}"; do printf " %s |" "$path"; done; echo
printf "|---|"; for path in "${paths[@]}"; do printf -- "---|"; done; echo
for c in "${kernel_cases[@]}"; do
    read -r n k extended <<<"$c"
    printf "| %sN = %d, k = %d |" "${extended:+--extended, }" "$n" "$k"
    for path in "${paths[@]}"; do printf " %.0f |" "$(median_of <<<"${perPath["$path $c"]}")"; done
    echo
done

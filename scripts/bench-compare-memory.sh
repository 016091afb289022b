#!/usr/bin/env bash
# Memory of the comparison with random sets in the window: a set of N = 1000 over k = 150 is
# calculated, "Compare with Random Sets..." draws 100,000 sets (seed 1), the comparison window
# opens and closes. Prints the resident memory before the draw, its peak, with the window open
# and after it closed (ui_compare_memory), then the same run under /usr/bin/time -v (its
# maximum resident set is the whole process's, start-up included), and a run that also saves
# the baseline's lines from the window (their bytes are held for the moment of the write).
#
#   scripts/bench-compare-memory.sh [BUILD] [SETS] [K] [N]
#
# BUILD defaults to the release build (cmake --preset release && cmake --build --preset release
# --target ui_compare_memory). Headless unless DISPLAY or QT_QPA_PLATFORM says otherwise.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
sets=${2:-100000}
k=${3:-150}
n=${4:-1000}
driver=$build/tests/ui/ui_compare_memory

if [[ ! -x $driver ]]; then
    echo "bench-compare-memory: no $driver (build the target ui_compare_memory first)" >&2
    exit 1
fi
[[ -n ${DISPLAY:-} || -n ${QT_QPA_PLATFORM:-} ]] || export QT_QPA_PLATFORM=offscreen

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$driver" "$sets" "$k" "$n"
if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -v "$driver" "$sets" "$k" "$n" 2>&1 >/dev/null |
        grep -E 'Maximum resident set size|Elapsed \(wall clock\)' | sed 's/^[[:space:]]*/  /'
fi
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$driver" "$sets" "$k" "$n" "$folder/baseline.txt"
echo "  saved: $(stat -c %s "$folder/baseline.txt") bytes"

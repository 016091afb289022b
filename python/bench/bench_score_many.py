#!/usr/bin/env python3
"""Timings of score_many: 10,000 pseudo-random sequences of N = 1000 over k = 10 and k = 150, on
one thread and on every core, beside the command-line scorer's own cost per set for the same
sets (`sequora-score --random 1000 --iterations 10000 --seed 1 --format csv`, written to
/dev/null). A benchmark to run by hand, not a test:

    /usr/bin/python3 python/bench/bench_score_many.py [--scorer build/release/cli/sequora-score]

with the module importable (PYTHONPATH=build/python/site after scripts/python-module.sh test, or
an installed wheel). Prints a table of microseconds per sequence and the scaling with workers.
"""

import argparse
import os
import subprocess
import time
from pathlib import Path

import numpy as np

import sequora

ROOT = Path(__file__).resolve().parents[2]


def best_of(repeats, run):
    """The shortest of a few runs, in seconds."""
    times = []
    for _ in range(repeats):
        started = time.perf_counter()
        run()
        times.append(time.perf_counter() - started)
    return min(times)


def scorer_cost(scorer, k, count, extended, repeats):
    args = [scorer, "--range", "1", str(k), "--random", "1000", "--iterations", str(count)]
    args += ["--seed", "1", "--format", "csv", "--output", "/dev/null"]
    if extended:
        args.append("--extended")
    return best_of(repeats, lambda: subprocess.run(args, check=True, capture_output=True)) / count


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scorer", default=os.environ.get("SEQUORA_SCORE", str(ROOT / "build/release/cli/sequora-score")))
    parser.add_argument("--count", type=int, default=10_000)
    parser.add_argument("--repeats", type=int, default=3, help="runs of each case without the extended indices (the best counts)")
    options = parser.parse_args()
    cores = os.cpu_count() or 1
    worker_counts = sorted({1, 2, 4, 8, cores} & set(range(1, cores + 1)))
    count = options.count
    print(f"sequora {sequora.__version__}: {count} sequences of N = 1000, {cores} cores")
    print(f"microseconds per sequence (best of {options.repeats}, of 1 with the regularity index);")
    print("lists: lists of ints from random_sets; codes: the same as a 2-D numpy array of codes;")
    print("ratio: to sequora-score's cost per set; speed-up: to one worker")
    for k in (10, 150):
        alternatives = range(1, k + 1)
        sets = sequora.random_sets(1000, alternatives, count, seed=1)
        codes = np.array(sets, dtype=np.int16)
        for extended in (False, True):
            # The regularity index takes milliseconds per set (k = 10): one run of those cases.
            repeats = 1 if extended and k * k <= 1000 else options.repeats
            per_set = scorer_cost(options.scorer, k, count, extended, repeats)
            label = f"k = {k}, extended = {extended}"
            print(f"\n{label}: sequora-score {per_set * 1e6:.1f} us per set")
            print(f"  {'workers':>7}  {'lists':>9}  {'ratio':>6}  {'speed-up':>8}  {'codes':>9}  {'ratio':>6}")
            single = None
            reference = sequora.score_many(sets[:200], alternatives, extended=extended)
            for workers in worker_counts:
                lists = best_of(repeats, lambda: sequora.score_many(sets, alternatives, extended=extended, workers=workers)) / count
                arrays = best_of(repeats, lambda: sequora.score_many(codes, alternatives, extended=extended, workers=workers)) / count
                single = single or lists
                print(
                    f"  {workers:>7}  {lists * 1e6:>9.1f}  {lists / per_set:>6.2f}  {single / lists:>8.2f}"
                    f"  {arrays * 1e6:>9.1f}  {arrays / per_set:>6.2f}"
                )
            # The rows do not depend on the worker count.
            many = sequora.score_many(sets[:200], alternatives, extended=extended, workers=cores)
            assert many.equals(reference)


if __name__ == "__main__":
    main()

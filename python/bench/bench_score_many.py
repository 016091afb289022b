#!/usr/bin/env python3
"""Timings of score_many: 10,000 pseudo-random sequences of N = 1000 over k = 10 and k = 150, on
one thread and on every core, beside the command-line scorer's own cost per set for the same
sets. A benchmark to run by hand, not a test:

    /usr/bin/python3 python/bench/bench_score_many.py [--scorer build/release/cli/sequora-score]

with the module importable (PYTHONPATH=build/python/site after scripts/python-module.sh test, or
an installed wheel). The sequences are given twice: as lists of ints (what random_sets gives,
or a pandas column), coded by their texts as the scorer codes a response file, and as a
two-dimensional numpy array of codes 1..k, as the scorer's --random run scores its draws. Each is
compared with the scorer on the same input: `sequora-score --format csv` on the sets written as
response files, and `sequora-score --random 1000 --iterations 10000 --seed 1 --format csv`.
Prints microseconds per sequence, the ratio to the scorer and the speed-up over one worker.
"""

import argparse
import os
import subprocess
import tempfile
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


def scorer_on_random(scorer, k, count, extended, repeats):
    """The scorer's cost per set of its own --random run (codes, no files), in seconds."""
    args = [scorer, "--range", "1", str(k), "--random", "1000", "--iterations", str(count)]
    args += ["--seed", "1", "--format", "csv", "--output", "/dev/null"]
    if extended:
        args.append("--extended")
    return best_of(repeats, lambda: subprocess.run(args, check=True, capture_output=True)) / count


def scorer_on_files(scorer, k, files, extended, repeats):
    """The scorer's cost per set of the sets as response files, in seconds."""
    args = [scorer, "--range", "1", str(k), "--format", "csv", "--output", "/dev/null"]
    if extended:
        args.append("--extended")
    return best_of(repeats, lambda: subprocess.run(args + files, check=True, capture_output=True)) / len(files)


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
    print("lists: lists of ints; codes: a 2-D numpy array of codes; /files, /random: the ratio to")
    print("sequora-score on the sets as response files and on its own --random sets")
    for k in (10, 150):
        alternatives = range(1, k + 1)
        sets = sequora.random_sets(1000, alternatives, count, seed=1)
        codes = np.array(sets, dtype=np.int16)
        with tempfile.TemporaryDirectory() as folder:
            files = []
            for i, responses in enumerate(sets):
                files.append(os.path.join(folder, f"set{i:05d}.txt"))
                with open(files[-1], "w", encoding="ascii") as out:
                    out.write("\t".join(map(str, responses)) + "\t\r\n")
            for extended in (False, True):
                # The regularity index takes milliseconds per set (k = 10): one run of those.
                repeats = 1 if extended and k * k <= 1000 else options.repeats
                on_files = scorer_on_files(options.scorer, k, files, extended, repeats)
                on_random = scorer_on_random(options.scorer, k, count, extended, repeats)
                print(
                    f"\nk = {k}, extended = {extended}: sequora-score {on_files * 1e6:.1f} us per file, "
                    f"{on_random * 1e6:.1f} us per --random set"
                )
                print(f"  {'workers':>7}  {'lists':>8}  {'/files':>6}  {'speed-up':>8}  {'codes':>8}  {'/random':>7}  {'speed-up':>8}")
                first = None
                reference = sequora.score_many(sets[:200], alternatives, extended=extended)
                for workers in worker_counts:
                    lists = best_of(repeats, lambda: sequora.score_many(sets, alternatives, extended=extended, workers=workers)) / count
                    arrays = best_of(repeats, lambda: sequora.score_many(codes, alternatives, extended=extended, workers=workers, codes=True)) / count
                    first = first or (lists, arrays)
                    print(
                        f"  {workers:>7}  {lists * 1e6:>8.1f}  {lists / on_files:>6.2f}  {first[0] / lists:>8.2f}"
                        f"  {arrays * 1e6:>8.1f}  {arrays / on_random:>7.2f}  {first[1] / arrays:>8.2f}"
                    )
                # The rows do not depend on the worker count.
                many = sequora.score_many(sets[:200], alternatives, extended=extended, workers=cores)
                assert many.equals(reference)

if __name__ == "__main__":
    main()

"""Shared helpers of the module's tests: the command-line scorer they compare with, the bundled
examples, and the comparison of a row of values with the scorer's JSON and CSV."""

import json
import os
import re
import shutil
import subprocess
from decimal import ROUND_HALF_UP, Decimal
from pathlib import Path

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"
DATA = Path(__file__).resolve().parent / "data"


def _find_scorer():
    given = os.environ.get("SEQUORA_SCORE")
    if given:
        return given
    for preset in ("release", "debug", "core-only"):
        candidate = ROOT / "build" / preset / "cli" / "sequora-score"
        if candidate.is_file():
            return str(candidate)
    return shutil.which("sequora-score")


@pytest.fixture(scope="session")
def scorer():
    """Runs sequora-score with the arguments; gives its standard output."""
    program = _find_scorer()
    if program is None:
        pytest.skip("no sequora-score (build the project or set SEQUORA_SCORE)")

    def run(*args, status=0):
        done = subprocess.run([program, *map(str, args)], capture_output=True, check=False)
        assert done.returncode == status, done.stderr.decode()
        return done.stdout.decode()

    return run


def json_lines(text):
    return [json.loads(line) for line in text.splitlines()]


def csv_rows(text):
    """The rows of the scorer's CSV (plain cells: the tests' file names need no quotes)."""
    lines = text.splitlines()
    header = lines[0].split(",")
    return [dict(zip(header, line.split(","))) for line in lines[1:]]


def _json_value(record, name):
    """The scorer's JSON value for a CSV column: the float it stores (None for null)."""
    single = {
        "SampleSize": "ResponseCount",
        "N": "ResponseCount",
        "k": "AlternativeCount",
        "R": "Redundancy",
        "RNG": "RngIndex",
        "NSQ": "NullScoreQuotient",
        "RNG2": "Rng2Index",
        "TPI": "TurningPointIndex",
        "Runs": "RunsScore",
        "Coupon": "CouponScore",
        "AdjacencyAscending": "AdjacencyAscending",
        "AdjacencyDescending": "AdjacencyDescending",
        "RepetitionGapMean": "RepetitionGapMean",
        "RepetitionGapMedian": "RepetitionGapMedian",
    }
    if name == "Coupon" and record["CouponScore"] == 0:
        return None  # never completed: missing in the table, 0 in the results line
    if name == "CouponComplete":
        return record["CouponScore"] != 0
    if name in single:
        return record[single[name]]
    k = record["AlternativeCount"]
    distances = record["RepetitionDistanceCounts"]
    if name == "AdjacencyCombined":
        # The line writes the float sum of the two stored percentages.
        return float(np.float32(record["AdjacencyAscending"]) + np.float32(record["AdjacencyDescending"]))
    numbered = re.fullmatch(r"(Frequency|Difference|RepetitionDistance|Phi)([-+]?\d+)", name)
    if numbered:
        kind, number = numbered.group(1), int(numbered.group(2))
        if kind == "Frequency":
            return record["ResponseFrequencies"][number - 1]
        if kind == "Difference":
            return record["DifferenceCounts"][number + k - 1]
        if kind == "Phi":
            return record["PhiIndex"][number - 2]
        return distances[number - 1] if number <= len(distances) else 0
    if name == "RepetitionDistanceOver20":
        return sum(distances[20:])
    if name == "RepetitionGapMode":
        modes = record["RepetitionGapModes"]
        first = modes[0] if modes else 0.0
        return -first if len(modes) > 1 else first
    extended = record["Extended"]
    for prefix in ("Autocorrelation", "BlockEntropy"):
        if name.startswith(prefix) and name[len(prefix):].isdigit():
            return extended[prefix][int(name[len(prefix):]) - 1]
    return extended[name]


def as_float32(value):
    """A number read from the scorer's JSON as the 32-bit float it stands for, widened."""
    return float(np.float32(value))


def _rounded(value, decimals):
    """The value rounded half away from zero to the decimals, as the results line writes it."""
    return str(Decimal(value).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP))


def assert_row_matches(row, record, cells=None):
    """Every column of a score_many row equals the scorer's JSON value as a float (the stored
    32-bit value), and the scorer's CSV cell is that value as the line rounds it. Gives the
    number of values compared."""
    compared = 0
    for name, value in row.items():
        if name == "id":
            continue
        expected = _json_value(record, name)
        if isinstance(expected, float) and name not in _DOUBLES:
            # The JSON writes a 32-bit score as the shortest text of that float.
            expected = as_float32(expected)
        if expected is None:
            assert value is None or value != value, name
        else:
            assert value == expected, f"{name}: {value!r} != {expected!r}"
        compared += 1
        if cells is None or name in ("k", "CouponComplete"):  # the CSV has neither
            continue
        cell = cells["SampleSize" if name == "N" else name].strip()
        if expected is None:
            # The results line and the CSV hold a coupon never completed as 0.
            assert cell == "" or (name == "Coupon" and float(cell) == 0), name
        elif "." in cell and name not in _DOUBLES and name != "RepetitionGapMode":
            decimals = len(cell) - cell.index(".") - 1
            assert cell == _rounded(value, decimals), f"{name}: {cell} for {value!r}"
        else:
            assert float(cell) == value, f"{name}: {cell} for {value!r}"
    return compared


# The extended indices computed in double: their CSV cells are the shortest text of the double.
_DOUBLES = {
    "ClusterRatio",
    "FrequencyVariance",
    "Autocorrelation1",
    "Autocorrelation2",
    "Autocorrelation3",
    "MaxAutocorrelation",
    "BlockEntropy1",
    "BlockEntropy2",
    "BlockEntropy3",
    "RegularityIndex",
}

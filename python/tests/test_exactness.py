"""The module gives sequora-score's numbers: every column of score_many equals the scorer's JSON
value as a float and rounds to its CSV cell, on the bundled examples, on the sequences of the
peer table and on seeded random sets; the extended indices also agree with the peer table."""

import csv

import numpy as np
import pytest

pandas = pytest.importorskip("pandas")

import sequora
from conftest import DATA, EXAMPLES, ROOT, as_float32, assert_row_matches, csv_rows, json_lines

EXAMPLE_SETS = [
    ("digits", "digits.set1.txt"),
    ("digits", "digits.set2.txt"),
    ("letters", "letters.set1.txt"),
]


def _records(frame):
    return frame.to_dict("records")


@pytest.mark.parametrize("name,set_file", EXAMPLE_SETS, ids=[s for _, s in EXAMPLE_SETS])
def test_examples_give_the_scorers_values(scorer, name, set_file):
    alternatives_file = EXAMPLES / f"{name}.alternatives.txt"
    alternatives = sequora.read_response_file(alternatives_file)
    responses = sequora.read_response_file(EXAMPLES / set_file)
    args = ["--alternatives", alternatives_file, "--extended", EXAMPLES / set_file]
    record = json_lines(scorer("--format", "json", *args))[0]
    cells = csv_rows(scorer("--format", "csv", *args))[0]
    row = _records(sequora.score_many([responses], alternatives))[0]
    # Every column of the row: N, k, the 19 single scores, the coupon's flag and the 14 extended
    # indices.
    assert assert_row_matches(row, record, cells) == len(row) - 1 == 36

    # The one-sequence form holds the same values and the scorer's vector results.
    scores = sequora.score(responses, alternatives)
    assert scores.rng == row["RNG"] and scores.phi == tuple(row[f"Phi{o}"] for o in range(2, 8))
    assert scores.frequencies == tuple(record["ResponseFrequencies"])
    assert scores.differences == tuple(record["DifferenceCounts"])
    assert scores.repetition_distances == tuple(record["RepetitionDistanceCounts"])
    assert scores.phases == tuple(record["ObservedPhaseCounts"])
    assert scores.expected_phases == tuple(map(as_float32, record["ExpectedPhaseCounts"]))
    assert scores.repetition_gap_modes == tuple(map(as_float32, record["RepetitionGapModes"]))
    assert scores.preferred_pairs == tuple(
        (alternatives[a - 1], alternatives[b - 1], c) for a, b, c in record["PreferredPairs"]
    )
    assert scores.preferred_triplets == tuple(
        (alternatives[a - 1], alternatives[b - 1], alternatives[c - 1], n)
        for a, b, c, n in record["PreferredTriplets"]
    )
    assert scores.regularity_index == row["RegularityIndex"] or scores.regularity_index is None


def _peer_rows():
    with open(DATA / "extended-indices.tsv", newline="", encoding="utf-8") as table:
        return list(csv.DictReader(table, delimiter="\t"))


PEER = _peer_rows()
PEER_COLUMNS = [c for c in PEER[0] if c not in ("name", "k", "codes")]


@pytest.fixture(scope="module")
def peer_files(tmp_path_factory):
    """Each peer sequence as a response file of the numbers 1..k, by k."""
    folder = tmp_path_factory.mktemp("peer")
    files = {}
    for row in PEER:
        path = folder / f"{row['name']}.txt"
        path.write_text("\t".join(row["codes"].split()) + "\t\r\n", encoding="ascii")
        files.setdefault(int(row["k"]), []).append((row, path))
    return files


@pytest.mark.parametrize("k", [10, 26])
def test_peer_sequences_give_the_scorers_values(scorer, peer_files, k):
    rows, paths = zip(*peer_files[k])
    args = ["--range", 1, k, "--extended", *paths]
    records = json_lines(scorer("--format", "json", *args))
    cells = csv_rows(scorer("--format", "csv", *args))
    codes = [np.array(row["codes"].split(), dtype=np.int64) for row in rows]
    frame = sequora.score_many(codes, range(1, k + 1), workers=3, codes=True)
    # The same sequences as texts of other alternatives: the codes are the same.
    letters = [chr(ord("a") + i) for i in range(k)]
    texts = [[letters[c - 1] for c in sequence] for sequence in codes]
    pandas.testing.assert_frame_equal(sequora.score_many(texts, letters), frame)
    by_codes = _records(frame)
    compared = 0
    for row, record, row_cells in zip(by_codes, records, cells):
        compared += assert_row_matches(row, record, row_cells)
    assert compared == len(rows) * 36

    # The extended indices as the peer table gives them (to 10 decimals).
    for peer, row in zip(rows, by_codes):
        for name in PEER_COLUMNS:
            if peer[name] == "":
                continue
            assert row[name] == pytest.approx(float(peer[name]), abs=1e-6), (peer["name"], name)


def test_seeded_random_sets_are_the_scorers(scorer):
    sets = sequora.random_sets(60, range(1, 11), 40, seed=9)
    rows = _records(sequora.score_many(sets, range(1, 11)))
    args = ["--range", 1, 10, "--random", 60, "--iterations", 40, "--seed", 9, "--extended"]
    records = json_lines(scorer("--format", "json", *args))
    cells = csv_rows(scorer("--format", "csv", *args))
    assert len(rows) == len(records) == 40
    for row, record, row_cells in zip(rows, records, cells):
        assert_row_matches(row, record, row_cells)
    # The scorer's own run without --format: the same results lines.
    lines = scorer("--range", 1, 10, "--random", 60, "--iterations", 40, "--seed", 9)
    fields = [line.split("\t")[:-1] for line in lines.splitlines()]
    names = [n for n in cells[0] if n != "file"][: len(fields[0])]
    for line_fields, row_cells in zip(fields, cells):
        assert [f.strip() for f in line_fields] == [row_cells[n] for n in names]


HUMAN = ROOT.parent / "shared" / "data" / "human-2015" / "responses.csv"


@pytest.mark.skipif(not HUMAN.is_file(), reason="the real sequences of ../shared/data/human-2015 are not here")
def test_real_human_sequences_give_the_scorers_values(scorer, tmp_path):
    # 242 people's 100 digits from 1 to 9, in long format, scored here and by the scorer from
    # response files: every column of every row the scorer's value.
    responses = pandas.read_csv(HUMAN)
    sequences = responses.sort_values(["participant", "trial"]).groupby("participant", sort=True)["response"].agg(list)
    paths = []
    for participant, sequence in sequences.items():
        path = tmp_path / f"{participant}.txt"
        path.write_text("\t".join(map(str, sequence)) + "\t\r\n", encoding="ascii")
        paths.append(path)
    args = ["--range", 1, 9, "--extended", "--jobs", 4, *paths]
    records = json_lines(scorer("--format", "json", *args))
    cells = csv_rows(scorer("--format", "csv", *args))
    # Long format straight in, the rows shuffled: each participant's responses in trial order.
    shuffled = responses.sample(frac=1, random_state=5)
    frame = sequora.score_many(shuffled, range(1, 10), response="response", id="participant",
                               order="trial", workers=3)
    frame = frame.sort_values("participant").rename(columns={"participant": "id"})
    assert list(frame["id"]) == list(sequences.index)
    rows = _records(frame)
    assert len(rows) == len(records) == 242
    for row, record, row_cells in zip(rows, records, cells):
        assert assert_row_matches(row, record, row_cells) == 36

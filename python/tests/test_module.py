"""The module's behaviour around the numbers: errors with the program's messages, nothing kept
between calls, workers, the GIL, ids, the form without pandas, the baseline comparison and the
file readers."""

import threading
import warnings
import time

import numpy as np
import pytest

import sequora
from conftest import EXAMPLES, csv_rows

pandas = pytest.importorskip("pandas")

DIGITS = range(0, 10)


# (name, responses, alternatives, the engine's message): the forms only Python has (the texts'
# refusals are the door-case table's, test_door_cases.py).
REFUSALS = [
    ("not-an-alternative", [1, 2, 11], DIGITS, 'Response 3 ("11") is not one of the alternatives'),
    ("int-between-alternatives", [1, 4, 3], [0, 1, 2, 3, 5, 6, 7, 8, 9],
     'Response 2 ("4") is not one of the alternatives'),
    ("int-beyond-64-bits", [1, 10 ** 30], DIGITS,
     'Response 2 ("1000000000000000000000000000000") is not one of the alternatives'),
    ("no-responses", [], DIGITS, "You must enter some responses"),
    ("over-a-thousand", [1] * 1001, DIGITS, "More than 1000 responses: the set was not scored"),
    ("gap", ["1", "", "2"], DIGITS, "Response 2 is empty"),
    ("array-value-not-an-alternative", np.array([1, 12, 2]), DIGITS,
     'Response 2 ("12") is not one of the alternatives'),
    ("one-alternative", ["a"], ["a"], "Response Alternatives set must contain at least 2 alternatives"),
    ("151-alternatives", [1], range(151), "More than 150 alternatives: at most 150 can be used"),
    ("repeated-alternative", [1], [*range(1, 10), 1], 'Alternative 10 ("1") repeats alternative 1'),
]


@pytest.mark.parametrize("responses,alternatives,message", [c[1:] for c in REFUSALS], ids=[c[0] for c in REFUSALS])
def test_a_refused_sequence_raises_the_engines_message(responses, alternatives, message):
    with pytest.raises(ValueError) as one:
        sequora.score(responses, alternatives)
    assert str(one.value) == message
    if not 2 <= len(alternatives) <= 150 or len(set(alternatives)) < len(alternatives):
        return
    # Among others, with its index and id; every worker count reports the first.
    sequences = [[1, 2, 3]] * 40 + [responses] + [[4, 5]] * 30 + [[1, 99]]
    ids = [f"p{i}" for i in range(len(sequences))]
    for workers in (1, 4):
        with pytest.raises(sequora.SequenceError) as many:
            sequora.score_many(sequences, alternatives, ids=ids, workers=workers)
        assert (many.value.message, many.value.index, many.value.id) == (message, 40, "p40")
        assert str(many.value) == f"sequence 40 (id 'p40'): {message}"


# Codes 1..k, only where codes=True says so: as a list of ints or an integer array.
@pytest.mark.parametrize("responses", [[1, 0, 2], np.array([1, 0, 2]), np.array([1, 65537, 2])],
                         ids=["list", "array", "beyond-16-bits"])
def test_a_code_outside_one_to_k_is_refused_at_its_place(responses):
    with pytest.raises(ValueError, match="^Response 2 is not a code from 1 to 10$"):
        sequora.score(responses, DIGITS, codes=True)
    with pytest.raises(sequora.SequenceError, match="sequence 1: Response 2 is not a code from 1 to 10"):
        sequora.score_many([[1, 2], responses], DIGITS, codes=True, workers=2)


# The same responses in every container Python and numpy hold them in give the same scores; as
# codes, only with codes=True.
CONTAINERS = [
    ("list", lambda r: list(r)),
    ("tuple", lambda r: tuple(r)),
    ("int64-array", lambda r: np.array(r, dtype=np.int64)),
    ("uint8-array", lambda r: np.array(r, dtype=np.uint8)),
    ("int16-array", lambda r: np.array(r, dtype=np.int16)),
    ("whole-float-array", lambda r: np.array(r, dtype=np.float64)),
    ("str-array", lambda r: np.array([str(v) for v in r])),
    ("series", lambda r: pandas.Series(r, index=range(100, 100 + len(r)))),
    ("series-of-str", lambda r: pandas.Series([str(v) for v in r])),
]


@pytest.mark.parametrize("container", [c[1] for c in CONTAINERS], ids=[c[0] for c in CONTAINERS])
def test_every_container_of_the_same_responses_scores_alike(container):
    # Alternatives 9 to 1: the codes differ from the values, so a container read as codes
    # would give other adjacency scores.
    alternatives = list(range(9, 0, -1))
    responses = [3, 4, 5, 6, 2, 9, 1, 8, 7, 7, 3, 2, 1, 5, 6, 4, 8, 9, 2, 3]
    expected = sequora.score(responses, alternatives)
    assert sequora.score(container(responses), alternatives) == expected
    frame = sequora.score_many([container(responses)] * 3, alternatives, workers=2)
    assert list(frame["AdjacencyAscending"]) == [expected.adjacency_ascending] * 3
    codes = [alternatives.index(v) + 1 for v in responses]
    assert sequora.score(np.array(codes), alternatives, codes=True) == expected
    # The texts of the same values score the same (the preferred pairs name the alternatives
    # as given, texts here).
    as_texts = sequora.score([str(v) for v in responses], [str(a) for a in alternatives]).as_dict()
    for name in ("preferred_pairs", "preferred_triplets"):
        del as_texts[name]
    assert {k: v for k, v in expected.as_dict().items() if k in as_texts} == as_texts


def test_a_response_array_that_is_no_sequence_of_whole_numbers_is_refused():
    for responses, text in [
        (np.array([1.0, 2.5]), "response 2 must be a whole number, not 2.5"),
        (np.array([[1, 2], [3, 4]]), "responses must be one sequence, not an array of 2 dimensions"),
    ]:
        with pytest.raises(TypeError, match=text.replace("(", r"\(").replace(")", r"\)")):
            sequora.score(responses, DIGITS)


@pytest.mark.parametrize(
    "responses,expected",
    [
        ([1, 2.0], "response 2 must be a str or an int, not float"),
        ([True, 1], "response 1 must be a str or an int, not bool"),
        ("123", "responses must be a sequence of responses, not one str"),
        (5, "responses must be a sequence, not int"),
    ],
    ids=["float", "bool", "one-text", "no-sequence"],
)
def test_bad_arguments_are_python_exceptions(responses, expected):
    with pytest.raises(TypeError, match=expected):
        sequora.score(responses, DIGITS)
    with pytest.raises(TypeError, match="sequence 1: " + expected):
        sequora.score_many([[1, 2], responses], DIGITS)


@pytest.mark.parametrize("workers", [1, 3])
def test_the_first_sequence_not_scored_is_reported(workers):
    sequences = [[1, 2]] * 60
    refused, wrong = list(sequences), list(sequences)
    refused[10], refused[30] = [1, 12], [1, 2.5]
    wrong[10], wrong[30] = [1, 2.5], [1, 12]
    with pytest.raises(sequora.SequenceError, match="sequence 10: Response 2 .*12.* is not one of"):
        sequora.score_many(refused, DIGITS, workers=workers)
    with pytest.raises(TypeError, match="sequence 10: response 2 must be a str or an int, not float"):
        sequora.score_many(wrong, DIGITS, workers=workers)


def test_bad_call_arguments():
    with pytest.raises(TypeError, match="alternative 2 must be a str or an int, not float"):
        sequora.score([1], [1, 2.5])
    with pytest.raises(TypeError):
        sequora.score([1], "0123456789")
    with pytest.raises(ValueError, match="workers must be at least 1"):
        sequora.score_many([[1]], DIGITS, workers=0)
    with pytest.raises(ValueError, match="3 ids for 2 sequences"):
        sequora.score_many([[1], [2]], DIGITS, ids=["a", "b", "c"])
    with pytest.raises(TypeError, match="seed must be an int or a str of digits, not bool"):
        sequora.random_sets(10, DIGITS, 1, seed=True)


def test_nothing_of_one_call_leaks_into_the_next():
    short = [1, 5, 3, 9, 2]
    fresh = sequora.score(short, DIGITS)
    sequora.score([(i * 7) % 10 for i in range(900)], DIGITS)
    with pytest.raises(ValueError):
        sequora.score([1, "x"], DIGITS)
    sequora.score_many([[4] * 800, [1, 2]], DIGITS, workers=2)
    assert sequora.score(short, DIGITS) == fresh
    frame = sequora.score_many([[(i * 3) % 10 for i in range(700)], short], DIGITS, workers=1)
    alone = sequora.score_many([short], DIGITS)
    assert frame.iloc[[1]].drop(columns="id").reset_index(drop=True).equals(alone.drop(columns="id"))


# Lists of ints are scored as the lists of their decimal texts, whether the ints go straight to
# the alternatives' codes or, where they cannot, as texts.
INT_CASES = [
    ("digits", DIGITS, [3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9]),
    ("negative", range(-5, 5), [-5, 4, 0, -1, 3, -5, 2, 2]),
    ("texts-no-int-writes", ["05", "5", "-0", "0", "+6", "6"], [5, 0, 6, 5, 0, 6]),
    ("wide-span", [0, 10 ** 6, 7], [0, 10 ** 6, 7, 7, 0]),
    ("beyond-64-bits", [10 ** 30, 1, 2], [10 ** 30, 1, 2, 1, 2]),
    ("ints-and-texts", DIGITS, ["1", 2, "3", 4, 4]),
]


@pytest.mark.parametrize("alternatives,responses", [c[1:] for c in INT_CASES], ids=[c[0] for c in INT_CASES])
def test_ints_score_as_their_texts(alternatives, responses):
    texts = [str(r) for r in responses]
    assert sequora.score(responses, alternatives) == sequora.score(texts, alternatives)
    many = [responses, list(reversed(responses))] * 40
    for workers in (1, 3):
        pandas.testing.assert_frame_equal(
            sequora.score_many(many, alternatives, workers=workers),
            sequora.score_many([[str(r) for r in s] for s in many], alternatives, workers=workers),
        )


def test_workers_give_the_same_rows_in_the_same_order():
    sets = sequora.random_sets(200, range(1, 27), 300, seed=5)
    sets += [list(reversed(s)) for s in sets[:50]]
    one = sequora.score_many(sets, range(1, 27), workers=1)
    assert list(one["id"]) == list(range(350))
    for workers in (2, 7, 64):
        pandas.testing.assert_frame_equal(sequora.score_many(sets, range(1, 27), workers=workers), one)


# Two-dimensional arrays of codes as numpy gives them: the workers read the common integer types
# where they lie, and the others (another byte order, strided rows) from a copy.
CODE_LAYOUTS = [
    ("int8", lambda a: a.astype(np.int8)),
    ("int16", lambda a: a.astype(np.int16)),
    ("uint16", lambda a: a.astype(np.uint16)),
    ("int32", lambda a: a.astype(np.int32)),
    ("uint64", lambda a: a.astype(np.uint64)),
    ("big-endian", lambda a: a.astype(">i4")),
    ("every-other-column", lambda a: np.repeat(a, 2, axis=1)[:, ::2]),
    ("fortran-order", lambda a: np.asfortranarray(a)),
]


@pytest.mark.parametrize("layout", [c[1] for c in CODE_LAYOUTS], ids=[c[0] for c in CODE_LAYOUTS])
def test_code_arrays_of_any_integer_layout_give_the_same_rows(layout):
    codes = np.array(sequora.random_sets(120, range(1, 27), 70, seed=8), dtype=np.int64)
    one = sequora.score_many(codes, range(1, 27), workers=1, codes=True)
    for workers in (1, 4):
        pandas.testing.assert_frame_equal(
            sequora.score_many(layout(codes), range(1, 27), workers=workers, codes=True), one)
    # Read as responses, the rows are the same: the alternatives are the numbers 1 to 26.
    pandas.testing.assert_frame_equal(sequora.score_many(layout(codes), range(1, 27), workers=2), one)
    # A code beyond the alternatives, in any type, is refused at its place.
    codes[40, 7] = 27 if layout(codes).dtype.itemsize <= 2 else 65537
    for workers in (1, 4):
        with pytest.raises(sequora.SequenceError, match="sequence 40: Response 8 is not a code from 1 to 26"):
            sequora.score_many(layout(codes), range(1, 27), workers=workers, codes=True)


def test_the_gil_is_released_while_scoring():
    sets = np.array(sequora.random_sets(1000, range(1, 11), 2000, seed=2), dtype=np.int64)
    ticks = [0]
    done = threading.Event()

    def count():
        while not done.is_set():
            ticks[0] += 1

    counter = threading.Thread(target=count)
    counter.start()
    try:
        time.sleep(0.1)
        started, before = time.perf_counter(), ticks[0]
        time.sleep(0.1)
        rate = (ticks[0] - before) / (time.perf_counter() - started)
        started, before = time.perf_counter(), ticks[0]
        sequora.score_many(sets, range(1, 11), extended=False, codes=True)
        elapsed, during = time.perf_counter() - started, ticks[0] - before
    finally:
        done.set()
        counter.join()
    # Holding the GIL, the call would leave the counter a switch interval (5 ms) at most.
    assert elapsed > 0.05
    assert during > 0.25 * rate * elapsed


def test_ids_from_a_mapping_a_series_and_a_long_table():
    responses = pandas.DataFrame(
        {
            "participant": ["b"] * 12 + ["a"] * 10,
            "response": [3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8] + [2, 7, 1, 8, 2, 8, 1, 8, 2, 8],
        }
    )
    grouped = responses.groupby("participant", sort=False)["response"]
    by_series = sequora.score_many(grouped.agg(list), DIGITS)
    by_mapping = sequora.score_many({"b": responses.response[:12], "a": responses.response[12:]}, DIGITS)
    by_ids = sequora.score_many([list(g) for _, g in grouped], DIGITS, ids=["b", "a"])
    assert list(by_series["id"]) == ["b", "a"]
    pandas.testing.assert_frame_equal(by_series, by_mapping)
    pandas.testing.assert_frame_equal(by_series, by_ids)
    assert by_series.loc[1, "N"] == 10 and by_series.loc[1, "k"] == 10
    assert by_series.columns[0] == "id" and by_series["N"].dtype == np.int64


def test_without_pandas_rows_are_dicts(monkeypatch):
    sets = [[1, 2, 3, 4, 5, 6, 7, 8, 9, 0] * 3, [2, 2]]
    frame = sequora.score_many(sets, DIGITS)
    monkeypatch.setattr(sequora, "_pandas", lambda: None)
    rows = sequora.score_many(sets, DIGITS)
    assert isinstance(rows, list) and list(rows[0]) == list(frame.columns)
    assert rows[1]["Autocorrelation2"] is None  # empty: N = 2
    assert rows[1]["id"] == 1 and type(rows[1]["N"]) is int
    for row, frame_row in zip(rows, frame.to_dict("records")):
        assert row == {k: None if v != v else v for k, v in frame_row.items()}


def test_scores_object():
    scores = sequora.score(["b", "a", "b", "b", "c"], ["a", "b", "c"], extended=False)
    assert (scores.n, scores.k, scores.frequencies) == (5, 3, (1, 3, 1))
    assert len(scores.phi) == 6 and scores.series is None and scores.autocorrelation is None
    assert scores.preferred_pairs[0][:2] in {("b", "a"), ("a", "b"), ("b", "b"), ("b", "c"), ("c", "b")}
    values = scores.as_dict()
    assert list(values)[:3] == ["n", "k", "redundancy"] and values["rng"] == scores.rng
    with pytest.raises(AttributeError):
        scores.rng = 0.0
    extended = sequora.score(["b", "a", "b", "b", "c"], ["a", "b", "c"])
    assert extended.repetitions == 1 and extended.autocorrelation[0] is not None


def test_the_regularity_index_left_out():
    sets = sequora.random_sets(200, range(1, 6), 3, seed=4)
    full = sequora.score_many(sets, range(1, 6))
    without = sequora.score_many(sets, range(1, 6), regularity=False, workers=2)
    assert full["RegularityIndex"].notna().all() and without["RegularityIndex"].isna().all()
    pandas.testing.assert_frame_equal(without.drop(columns="RegularityIndex"), full.drop(columns="RegularityIndex"))
    assert sequora.score(sets[0], range(1, 6), regularity=False).regularity_index is None


def test_random_sets_are_lists_of_the_alternatives():
    alternatives = ["rot", "grün", "blau"]
    sets = sequora.random_sets(25, alternatives, 4, seed=11)
    assert len(sets) == 4 and all(len(s) == 25 for s in sets)
    assert all(item in alternatives for s in sets for item in s)
    assert sets == sequora.random_sets(25, alternatives, 4, seed=11)
    assert sets != sequora.random_sets(25, alternatives, 4, seed=12)
    with pytest.raises(ValueError, match="The number of sets must be a whole number from 1 to 2147483647, not 0"):
        sequora.random_sets(5, alternatives, 0)


@pytest.fixture(scope="module")
def baseline_file(scorer, tmp_path_factory):
    path = tmp_path_factory.mktemp("baseline") / "baseline.txt"
    scorer("--range", 0, 9, "--random", 100, "--iterations", 200, "--seed", 3, "--output", path)
    return path


def test_compare_gives_the_scorers_baseline_columns(scorer, baseline_file, tmp_path):
    participants = sequora.random_sets(100, DIGITS, 6, seed=77)
    files = []
    for i, responses in enumerate(participants):
        files.append(tmp_path / f"p{i}.txt")
        files[-1].write_text("\t".join(map(str, responses)) + "\t\r\n", encoding="ascii")
    expected = csv_rows(scorer("--range", 0, 9, "--baseline", baseline_file, "--format", "csv", *files))
    scores = sequora.score_many(participants, DIGITS, ids=[f"p{i}" for i in range(6)])
    from_file = sequora.compare(scores, baseline_file)
    # The same baseline from the seeded sets in memory.
    drawn = sequora.score_many(sequora.random_sets(100, DIGITS, 200, seed=3), DIGITS, extended=False)
    from_values = sequora.compare(scores, drawn)
    pandas.testing.assert_frame_equal(from_file, from_values)
    assert list(from_file["id"]) == [f"p{i}" for i in range(6)]
    compared = 0
    for row, cells in zip(from_file.to_dict("records"), expected):
        for name in from_file.columns[1:]:
            cell = cells[name]
            value = row[name]
            if cell == "":
                assert value != value, name
            else:
                assert value == pytest.approx(float(cell), abs=0.5 * 10 ** -_decimals(cell)), name
            compared += 1
    assert compared == 6 * 38  # BaselineCount, Overall_pct, each score's percentile and z
    one = sequora.compare(sequora.score(participants[2], DIGITS), baseline_file)
    assert one == {k: v for k, v in from_file.iloc[2].to_dict().items() if k != "id"}
    # Scores with their extended indices against a baseline with them: the extended rows too.
    rows = sequora.compare(list(scores.to_dict("records")), [sequora.score(s, DIGITS) for s in sequora.random_sets(100, DIGITS, 200, seed=3)])
    assert pandas.DataFrame(rows)[from_file.columns].equals(from_file)
    assert list(pandas.DataFrame(rows).columns[39:41]) == ["DigramRepetitions_pct", "DigramRepetitions_z"]


def _decimals(cell):
    return len(cell) - cell.index(".") - 1 if "." in cell else 0


def test_compare_without_a_baseline_line(baseline_file, tmp_path):
    # Missing values and one warning naming the first set without baseline lines, as in R.
    scores = sequora.score_many([[1, 2, 3] * 20, sequora.random_sets(100, DIGITS, 1, seed=4)[0],
                                 [4, 5] * 30], DIGITS, ids=["short", "full", "other"])
    with pytest.warns(UserWarning) as caught:
        compared = sequora.compare(scores, baseline_file)
    assert [str(w.message) for w in caught] == [
        f"sequence 0 (id 'short'): no baseline line with N = 60 and k = 10 in {baseline_file}"
        " (and 1 more sequence without baseline sets of their N and k)"]
    assert list(compared["BaselineCount"]) == [0, 200, 0]
    assert compared.drop(columns=["id", "BaselineCount"]).iloc[[0, 2]].isna().all().all()
    assert not compared.drop(columns=["id"]).iloc[1].isna().any()
    # The id of a long format's scores under its own name, in the warning too.
    long = pandas.DataFrame({"who": ["a"] * 60 + ["b"] * 100,
                             "response": [1, 2, 3] * 20 + sequora.random_sets(100, DIGITS, 1, seed=4)[0]})
    with pytest.warns(UserWarning, match=r"^sequence 0 \(id 'a'\): no baseline line with N = 60"):
        compared = sequora.compare(sequora.score_many(long, DIGITS, response="response", id="who"),
                                   baseline_file)
    assert list(compared["who"]) == ["a", "b"] and list(compared["BaselineCount"]) == [0, 200]
    with pytest.raises(FileNotFoundError):
        sequora.compare(scores, tmp_path / "missing.txt")
    torn = tmp_path / "torn.txt"
    torn.write_bytes(baseline_file.read_bytes() + b"not a results line\r\n")
    with pytest.warns(UserWarning, match="skipped 1 line that is not a results line"):
        sequora.compare(sequora.score_many([[1, 2] * 50], DIGITS), torn)


def test_read_results_file(scorer, baseline_file, tmp_path):
    lines = baseline_file.read_bytes()
    torn = tmp_path / "results.txt"
    torn.write_bytes(lines + lines[:40])
    with pytest.warns(UserWarning, match="skipped 1 line that is not a results line of 10 alternatives"):
        frame = sequora.read_results_file(torn, DIGITS)
    assert len(frame) == 200 and list(frame.columns) == sequora._sequora.results_field_names(10)
    first = lines.split(b"\r\n")[0].decode().split("\t")[:-1]
    assert list(frame.iloc[0]) == [float(f) for f in first]
    with pytest.raises(FileNotFoundError):
        sequora.read_results_file(tmp_path / "missing.txt", 10)


def test_read_response_file(tmp_path):
    assert sequora.read_response_file(EXAMPLES / "digits.alternatives.txt") == [str(i) for i in range(10)]
    empty = tmp_path / "empty.txt"
    empty.write_bytes(b"")
    with pytest.raises(ValueError, match="' is empty"):
        sequora.read_response_file(empty)
    with pytest.raises(FileNotFoundError, match="Cannot open '.*missing.txt': No such file or directory"):
        sequora.read_response_file(tmp_path / "missing.txt")
    many = tmp_path / "many.txt"
    many.write_text("1\t" * 1200, encoding="ascii")
    with pytest.warns(UserWarning, match="More than 1000 items: only the first 1000 were read"):
        assert len(sequora.read_response_file(many)) == 1000


def test_score_many_has_the_catalogues_columns_which_r_has_too():
    # The names and their order are the engine's score catalogue, from which the R package's
    # rng_scores takes its columns as well.
    frame = sequora.score_many([[1, 2, 3, 4, 5, 6, 7, 8, 9, 0] * 3], DIGITS)
    assert list(frame.columns) == ["id", "N", "k", "R", "RNG", "NSQ", "RNG2", "TPI", "Runs", "Coupon",
                                   "CouponComplete", "AdjacencyAscending", "AdjacencyDescending", "AdjacencyCombined",
                                   "RepetitionGapMean", "RepetitionGapMedian", "RepetitionGapMode",
                                   "Phi2", "Phi3", "Phi4", "Phi5", "Phi6", "Phi7", "DigramRepetitions",
                                   "Repetitions", "Series", "ClusterRatio", "FrequencyVariance", "PokerScore",
                                   "Autocorrelation1", "Autocorrelation2", "Autocorrelation3",
                                   "MaxAutocorrelation", "BlockEntropy1", "BlockEntropy2", "BlockEntropy3",
                                   "RegularityIndex"]
    assert [n for n, _ in sequora._sequora.door_columns(False)] == list(frame.columns[1:23])


def test_alternatives_that_seem_not_the_sequences_own_are_warned_about():
    # Responses 1 to 9 scored against the digits 0 to 9: every score changes, so the call says so.
    sets = sequora.random_sets(100, range(1, 10), 3, seed=4)
    with pytest.warns(UserWarning, match=r"^alternative 0 occurs in no sequence: are the alternatives right\?$"):
        sequora.score_many(sets, range(0, 10), workers=2)
    with pytest.warns(UserWarning, match="alternatives 0 and 10 occur in no sequence"):
        sequora.score(sets[0] * 2, range(0, 11))
    with pytest.warns(UserWarning, match='alternative "Bär" would be read from a response file as more than one item'):
        sequora.score(["Bär", "chien"] * 3, ["Bär", "chien"])
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        sequora.score_many(sets, range(1, 10))
        sequora.score([1, 2, 3], range(0, 10))  # too short to say


def test_long_format_with_shuffled_rows_gives_each_ids_sequence_in_trial_order():
    sets = sequora.random_sets(60, range(1, 10), 4, seed=3)
    long = pandas.DataFrame({
        "who": pandas.Categorical(np.repeat(["b", "a", "d", "c"], 60), categories=["d", "c", "b", "a"]),
        "trial": np.tile(np.arange(1, 61), 4),
        "response": np.concatenate(sets),
    })
    shuffled = long.sample(frac=1, random_state=2)
    scores = sequora.score_many(shuffled, range(1, 10), response="response", id="who", order="trial", workers=2)
    first = list(pandas.unique(shuffled["who"]))
    assert list(scores.columns[:3]) == ["who", "N", "k"] and list(scores["who"]) == first
    assert scores["who"].dtype == shuffled["who"].dtype
    by_list = sequora.score_many([sets["badc".index(w)] for w in first], range(1, 10))
    pandas.testing.assert_frame_equal(scores.drop(columns="who"), by_list.drop(columns="id"))
    # Without an id every row is one sequence; without order the rows' order counts.
    one = sequora.score_many(long[long.who == "a"], range(1, 10), response="response")
    pandas.testing.assert_frame_equal(one, sequora.score_many([sets[1]], range(1, 10)))
    with pytest.raises(KeyError, match="'answer' is not a column"):
        sequora.score_many(long, range(1, 10), response="answer")


def test_the_score_catalogue_names_the_columns_and_says_what_they_mean():
    catalogue = sequora.score_catalogue()
    frame = sequora.score_many([[1, 2, 3, 4, 5, 6, 7, 8, 9, 0] * 3], DIGITS)
    assert list(catalogue["name"]) == list(frame.columns[1:])
    rows = catalogue.set_index("name")
    assert rows.loc["R", "less_random"] == "higher" and rows.loc["R", "line_decimals"] == 4
    assert rows.loc["Coupon", "less_random"] == "lower" and rows.loc["Phi2", "json_key"] == "PhiIndex[0]"
    assert all(rows["meaning"] != "")


def test_a_coupon_never_completed_is_missing_and_ranks_above_every_completed_one():
    short = sequora.score_many({"a": [1, 2, 3, 1, 2, 3], "b": list(range(10)) * 4}, DIGITS)
    assert list(short["CouponComplete"]) == [False, True] and short["CouponComplete"].dtype == bool
    assert np.isnan(short.loc[0, "Coupon"]) and short.loc[1, "Coupon"] == 10
    one = sequora.score([1, 2, 3, 1, 2, 3], DIGITS)
    assert one.coupon != one.coupon and one.coupon_complete is False
    # Pseudo-random sets of six never complete either: all tie, and there is no z-score.
    baseline = sequora.score_many(sequora.random_sets(6, DIGITS, 200, seed=2), DIGITS, extended=False)
    compared = sequora.compare(short.iloc[[0]], baseline)
    assert list(compared["Coupon_pct"]) == [50.0] and np.isnan(compared.loc[0, "Coupon_z"])
    assert sequora.compare(one, baseline)["Coupon_pct"] == 50.0


def test_compare_keeps_the_columns_that_are_no_scores_and_answers_for_the_whole_set():
    long = pandas.DataFrame({"who": np.repeat(["p1", "p2"], 100), "response": np.concatenate(sequora.random_sets(100, DIGITS, 2, seed=8))})
    scores = sequora.score_many(long, DIGITS, response="response", id="who")
    scores["group"] = ["control", "load"]
    baseline = sequora.score_many(sequora.random_sets(100, DIGITS, 300, seed=7), DIGITS, extended=False)
    compared = sequora.compare(scores, baseline)
    assert list(compared.columns[:4]) == ["who", "group", "BaselineCount", "Overall_pct"]
    assert all(0 <= v <= 100 for v in compared["Overall_pct"])


def test_a_baseline_set_whose_score_is_no_finite_number_is_left_out_with_a_warning():
    baseline = sequora.score_many(sequora.random_sets(100, DIGITS, 50, seed=7), DIGITS, extended=False)
    baseline.loc[2, "RNG"] = np.inf
    baseline.loc[4, "R"] = np.nan
    scores = sequora.score_many(sequora.random_sets(100, DIGITS, 1, seed=9), DIGITS, extended=False)
    with pytest.warns(UserWarning, match="2 sets with a score that is no finite number were left out, the first its row 3"):
        compared = sequora.compare(scores, baseline)
    assert list(compared["BaselineCount"]) == [48]


def test_read_results_file_warns_about_a_field_that_is_no_number(baseline_file, tmp_path):
    lines = baseline_file.read_bytes().split(b"\r\n")
    fields = lines[1].split(b"\t")
    fields[2] = b"x.y"
    lines[1] = b"\t".join(fields)
    edited = tmp_path / "edited.txt"
    edited.write_bytes(b"\r\n".join(lines))
    with pytest.warns(UserWarning, match=r"1 field is no number and was read as missing, field 3 \(RNG\) of line 2"):
        frame = sequora.read_results_file(edited, DIGITS)
    assert np.isnan(frame.loc[1, "RNG"])


@pytest.mark.parametrize("workers", [1, 3])
def test_a_sequence_with_a_missing_response_is_not_scored_the_others_are(workers):
    sequences = {"a": [1, 5, 3, 9, 2], "b": [1, None, 2], "c": np.array([1.0, 2.0, np.nan]), "d": list(range(1, 10))}
    with pytest.warns(UserWarning, match=r"2 sequences not scored: sequence 1 \(id 'b'\) and 1 more hold missing responses \(the first at position 2\)"):
        frame = sequora.score_many(sequences, DIGITS, workers=workers)
    assert list(frame["id"]) == ["a", "b", "c", "d"]
    assert frame["N"].isna().tolist() == [False, True, True, False] and frame["N"].dtype == "Int64"
    alone = sequora.score_many({"a": sequences["a"], "d": sequences["d"]}, DIGITS)
    assert list(frame.loc[[0, 3], "RNG"]) == list(alone["RNG"])
    with pytest.raises(ValueError, match=r"the sequence holds a missing response \(at position 2\)"):
        sequora.score([1, float("nan"), 3], DIGITS)


def test_random_baseline_is_the_scored_random_sets_and_compares_the_extended_indices(baseline_file):
    drawn = sequora.random_baseline([30, 100], DIGITS, 150, seed=3, workers=3)
    expected = pandas.concat([
        sequora.score_many(sequora.random_sets(n, DIGITS, 150, seed=3), DIGITS) for n in (30, 100)
    ], ignore_index=True)
    expected["id"] = range(300)
    pandas.testing.assert_frame_equal(drawn, expected)
    assert drawn.equals(sequora.random_baseline([30, 100], DIGITS, 150, seed=3, workers=1))
    # Its scores compare as the scorer's lines of the same seed do; the extended rows besides.
    scores = sequora.score_many(sequora.random_sets(100, DIGITS, 4, seed=9), DIGITS)
    from_file = sequora.compare(scores, baseline_file)
    one_size = sequora.random_baseline(100, DIGITS, 200, seed=3)
    compared = sequora.compare(scores, one_size)
    pandas.testing.assert_frame_equal(compared[from_file.columns], from_file)
    extended = [c for c in compared.columns if c not in from_file.columns]
    assert extended[:2] == ["DigramRepetitions_pct", "DigramRepetitions_z"] and len(extended) == 28
    assert compared[extended].notna().all().all()  # N = 100 = k x k: every index has a value
    # Without the extended indices on either side there are no extended rows.
    assert list(sequora.compare(scores, sequora.random_baseline(100, DIGITS, 200, seed=3,
                                                                extended=False)).columns) == list(from_file.columns)
    # A baseline value that is no finite number leaves its set out, with the warning.
    one_size.loc[4, "ClusterRatio"] = np.inf
    with pytest.warns(UserWarning, match="1 set with a score that is no finite number was left out, its row 5"):
        assert list(sequora.compare(scores, one_size)["BaselineCount"]) == [199] * 4


def test_random_baseline_takes_the_doors_limits_and_shows_progress(monkeypatch):
    with pytest.raises(ValueError, match="The sample size must be a whole number from 1 to 1000"):
        sequora.random_baseline(0, DIGITS, 10)
    with pytest.raises(ValueError, match="number of sets must be a whole number from 1 to 2147483647"):
        sequora.random_baseline(10, DIGITS, 2**31)
    told = []

    class Bar:
        def __init__(self, total, **kwargs):
            told.append(("total", total))

        def update(self, sets):
            told.append(sets)

        def close(self):
            told.append("closed")

    tqdm = pytest.importorskip("tqdm.auto")
    monkeypatch.setattr(tqdm, "tqdm", Bar)
    sequora.random_baseline(5, DIGITS, 300, seed=1, progress=True)
    assert told[0] == ("total", 300) and told[-1] == "closed" and sum(told[1:-1]) == 300
    told.clear()
    sequora.random_baseline(5, DIGITS, 300, seed=1)  # a short draw: no bar
    assert told == []


@pytest.mark.parametrize("call", [
    "sequora.random_baseline(1000, range(10), 2147483647, seed=1, workers=2)",
    "sequora.random_baseline(1000, range(10), 2147483647, seed=1, progress=True)",
    "sequora.random_sets(1000, range(10), 2147483647, seed=1)",
    "sequora.score_many(itertools.repeat(list(range(10)) * 100, 10**7), range(10), workers=2)",
])
def test_ctrl_c_ends_a_long_call_within_half_a_second(call, tmp_path):
    import select
    import signal
    import subprocess
    import sys
    script = tmp_path / "long.py"
    script.write_text(
        "import itertools, os, sys, sequora\n"
        "try:\n"
        "    import tqdm\n"
        "    tqdm.tqdm.monitor_interval = 0  # no monitor thread of tqdm's own\n"
        "except ImportError:\n"
        "    pass\n"
        "threads = len(os.listdir('/proc/self/task'))\n"
        "print('started', flush=True)\n"
        "try:\n"
        f"    {call}\n"
        "except KeyboardInterrupt:\n"
        "    print('interrupted', len(os.listdir('/proc/self/task')) - threads, flush=True)\n"
        "    sys.exit(3)\n"
    )
    process = subprocess.Popen([sys.executable, str(script)], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)

    def next_line():
        # A child that does not answer fails the test within 30 s rather than hanging it.
        if not select.select([process.stdout], [], [], 30)[0]:
            process.kill()
            pytest.fail(f"{call}: no line within 30 s: {process.communicate()[1]}")
        return process.stdout.readline()

    assert next_line() == "started\n"
    # Well inside the call, and early: what the call made so far is freed before the handler
    # runs (a second of random sets is some hundred megabytes of lists).
    time.sleep(0.4)
    assert process.poll() is None
    sent = time.monotonic()
    process.send_signal(signal.SIGINT)
    # Timed to the KeyboardInterrupt's handler: what the process does after it (freeing the
    # sets made so far, its exit) is no part of the call's reaction.
    line = next_line()
    waited = time.monotonic() - sent
    out, err = process.communicate(timeout=30)
    assert process.returncode == 3, err
    assert line == "interrupted 0\n"  # no thread of the call is left
    print(f"{call}: ended {waited * 1000:.0f} ms after Ctrl+C")
    assert waited < 0.5

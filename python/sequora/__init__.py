"""Randomness scores of response sequences, from the Sequora engine.

The numbers are those of ``sequora-score``, bit for bit: every score is computed by the engine
(the module's C++ part is the program's own code), and this package only arranges them.

- :func:`score` scores one sequence and returns a :class:`Scores` object.
- :func:`score_many` scores many sequences (on several threads if asked), a DataFrame in long
  format among them, into a ``pandas.DataFrame`` when pandas is installed, else a list of dicts,
  one row per sequence with the scorer's CSV column names.
- :func:`random_sets` draws the pseudo-random sets of ``sequora-score --random``, and
  :func:`random_baseline` draws and scores them in one call.
- :func:`compare` ranks scores against a pseudo-random baseline as ``--baseline`` does, the
  extended indices too.
- :func:`read_results_file` and :func:`read_response_file` read the program's files.
- :func:`score_catalogue` says what every column means.

docs/tutorial.md (beside the package's sources) goes from long data to scores, a baseline, the
comparison and a plot.

A score column holds the stored 32-bit float widened to a Python float (exact: the value the
scorer's JSON writes); the scorer's CSV and results line write that value rounded to their
decimals.
"""

from __future__ import annotations

import operator
import os
import re
import warnings
from collections.abc import Mapping

import numpy as np

from . import _sequora

__version__ = _sequora.__version__

__all__ = [
    "Scores",
    "SequenceError",
    "score",
    "score_many",
    "random_sets",
    "random_baseline",
    "compare",
    "read_results_file",
    "read_response_file",
    "score_catalogue",
]


class SequenceError(ValueError):
    """A sequence the engine refused, with the program's own message.

    Attributes
    ----------
    message : str
        The program's text, for example ``'Response 5 ("12") is not one of the alternatives'``.
    index : int
        The sequence's position in the call, from 0.
    id : object
        The sequence's id (its position when no ids were given).

    Examples
    --------
    >>> import sequora
    >>> try:
    ...     sequora.score_many({"p1": [1, 2, 3], "p2": [1, 12, 3]}, range(1, 10))
    ... except sequora.SequenceError as error:
    ...     print(error.id, "-", error.message)
    p2 - Response 2 ("12") is not one of the alternatives
    """

    def __init__(self, message, index, id=None):
        self.message = message
        self.index = index
        self.id = index if id is None else id
        where = f"sequence {index}" if id is None else f"sequence {index} (id {id!r})"
        super().__init__(f"{where}: {message}")


# Attribute names of Scores, in the order as_dict() gives them.
_SCORE_FIELDS = (
    "n",
    "k",
    "redundancy",
    "rng",
    "nsq",
    "rng2",
    "tpi",
    "runs",
    "coupon",
    "coupon_complete",
    "adjacency_ascending",
    "adjacency_descending",
    "adjacency_combined",
    "repetition_gap_mean",
    "repetition_gap_median",
    "repetition_gap_modes",
    "phi",
    "frequencies",
    "differences",
    "repetition_distances",
    "phases",
    "expected_phases",
    "preferred_pairs",
    "preferred_triplets",
    "digram_repetitions",
    "repetitions",
    "series",
    "cluster_ratio",
    "frequency_variance",
    "poker_score",
    "autocorrelation",
    "max_autocorrelation",
    "block_entropy",
    "regularity_index",
)

# The compared scores' CSV names and the Scores attributes that hold them.
_COMPARED_ATTRIBUTES = {
    "R": "redundancy",
    "RNG": "rng",
    "NSQ": "nsq",
    "RNG2": "rng2",
    "TPI": "tpi",
    "Runs": "runs",
    "Coupon": "coupon",
    "AdjacencyAscending": "adjacency_ascending",
    "AdjacencyDescending": "adjacency_descending",
    "AdjacencyCombined": "adjacency_combined",
    "RepetitionGapMean": "repetition_gap_mean",
    "RepetitionGapMedian": "repetition_gap_median",
}

_FREQUENCY_COLUMN = re.compile(r"Frequency\d+")
_RESULTS_COUNT_COLUMN = re.compile(r"(Frequency|Difference|RepetitionDistance)")


class Scores:
    """The scores of one sequence, as :func:`score` gives them.

    Attributes
    ----------
    n, k : int
        The number of responses and of alternatives.
    redundancy, rng, rng2, nsq, tpi, runs : float
        R (percent), Evans' RNG, RNG2, the null score quotient (percent), the turning point
        index (percent) and the runs score: the stored 32-bit values.
    coupon : float
        The mean number of responses until every alternative was given; NaN when the sequence
        never collected every alternative, which ``coupon_complete`` (bool) says.
    adjacency_ascending, adjacency_descending, adjacency_combined : float
        Ascending, descending and both adjacent pairs, in percent of N.
    repetition_gap_mean, repetition_gap_median : float
        The mean and the median distance between repetitions of a response.
    repetition_gap_modes : tuple of float
        The modal distances, ascending.
    phi : tuple of six float
        The phi index of the orders 2 to 7.
    frequencies, differences, repetition_distances, phases : tuple of int
        One count per alternative (in their order); of the differences -(k-1) to k-1 between
        successive alternative numbers; of the distances 1 to the longest; of the observed
        turning-point phases of lengths 1 to the longest (``expected_phases``: the expected
        counts, floats).
    preferred_pairs, preferred_triplets : tuple of tuple
        ``(first, second, count)`` and ``(first, second, third, count)`` of the alternatives.
    digram_repetitions, repetitions, series, cluster_ratio, frequency_variance, poker_score,
    autocorrelation, max_autocorrelation, block_entropy, regularity_index : optional
        The extended indices (None when scored with ``extended=False``; a value inside them is
        None where it has none): ``autocorrelation`` holds the lags 1 to 3, ``block_entropy``
        the orders 1 to 3 (bits). ``score_catalogue()`` says what each means.

    Examples
    --------
    >>> import sequora
    >>> s = sequora.score([3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4], range(10))
    >>> s.n, s.k, s.tpi
    (20, 10, 100.0)
    >>> s.coupon, s.coupon_complete
    (nan, False)
    >>> s.frequencies
    (0, 2, 2, 4, 2, 3, 1, 1, 2, 3)
    """

    __slots__ = _SCORE_FIELDS

    def __init__(self, values):
        for name in _SCORE_FIELDS:
            object.__setattr__(self, name, values[name])

    def __setattr__(self, name, value):
        raise AttributeError("Scores are read-only")

    def as_dict(self):
        """Every attribute by its name, in a new dict.

        Returns
        -------
        dict
            The attributes in the order of the class's documentation.

        Examples
        --------
        >>> import sequora
        >>> list(sequora.score([1, 2, 2, 1, 2, 1], [1, 2]).as_dict())[:4]
        ['n', 'k', 'redundancy', 'rng']
        """
        return {name: getattr(self, name) for name in _SCORE_FIELDS}

    def __eq__(self, other):
        # A missing value (the coupon never completed, an index without a value) equals a
        # missing one: the same sequence gives equal Scores.
        return isinstance(other, Scores) and all(
            _same(getattr(self, name), getattr(other, name)) for name in _SCORE_FIELDS
        )

    __hash__ = None

    def __repr__(self):
        return (
            f"Scores(n={self.n}, k={self.k}, redundancy={self.redundancy!r}, rng={self.rng!r}, "
            f"rng2={self.rng2!r}, nsq={self.nsq!r}, tpi={self.tpi!r}, runs={self.runs!r}, "
            f"coupon={self.coupon!r}, ...)"
        )


def _same(a, b):
    """Equal values, a NaN equal to a NaN, in tuples item by item."""
    if isinstance(a, tuple) and isinstance(b, tuple):
        return len(a) == len(b) and all(_same(x, y) for x, y in zip(a, b))
    if isinstance(a, float) and isinstance(b, float) and a != a and b != b:
        return True
    return a == b


def _pandas():
    """pandas, or None where it is not installed."""
    try:
        import pandas
    except ImportError:
        return None
    return pandas


def _alternatives(alternatives):
    if isinstance(alternatives, (str, bytes)):
        raise TypeError("alternatives must be a sequence of alternatives, not one text")
    alternatives = list(alternatives)
    _sequora.alternative_texts(alternatives)  # checks the types
    return alternatives


def _count(value, name, smallest):
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an int, not bool")
    value = operator.index(value)
    if value < smallest:
        raise ValueError(f"{name} must be at least {smallest}")
    return value


def _whole(value, name):
    """An int for the engine's request checks, which name a number out of range as given (one
    beyond 64 bits is kept at the bound of its sign, which the checks refuse alike)."""
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an int, not bool")
    value = operator.index(value)
    return max(min(value, 2**62), -(2**62))


def _table(columns, frame, copy=True):
    """A DataFrame of the columns (a dict of equal-length arrays), or a list of dicts.

    ``copy=False`` keeps the arrays as the frame's columns instead of copying them into blocks
    of one type: for arrays that nothing else holds (a copy of score_many's matrix costs more
    than scoring cheap sets on every core).
    """
    pandas = _pandas() if frame else None
    if pandas is not None:
        return pandas.DataFrame(columns, copy=copy)
    names = list(columns)
    lists = []
    for values in columns.values():
        values = values.tolist() if isinstance(values, np.ndarray) else list(values)
        # None where the scorer's JSON has null.
        lists.append([None if isinstance(v, float) and v != v else v for v in values])
    return [dict(zip(names, row)) for row in zip(*lists)]


def _score_columns(matrix, extended, nullable=False):
    """The columns of score_many's matrix, named and typed as the score catalogue has them; with
    ``nullable`` (rows of sequences not scored, all NaN) counts and flags in pandas' nullable
    types, or as objects with None without pandas."""
    pandas = _pandas() if nullable else None
    columns = {}
    for j, (name, kind) in enumerate(_sequora.door_columns(extended)):
        column = matrix[:, j]
        if kind in ("count", "flag") and nullable:
            missing = np.isnan(column)
            if pandas is not None:
                values = pandas.array(np.where(missing, 0, column).astype(np.int64), dtype="Int64")
                if kind == "flag":
                    values = values.astype("boolean")
                values[missing] = pandas.NA
                column = values
            else:
                column = np.array([None if m else (bool(v) if kind == "flag" else int(v))
                                   for v, m in zip(column, missing)], dtype=object)
        elif kind == "count":
            column = column.astype(np.int64)
        elif kind == "flag":
            column = column != 0
        columns[name] = column
    return columns


def score(responses, alternatives, extended=True, regularity=True, codes=False):
    """Scores one sequence of responses against the alternatives.

    Parameters
    ----------
    responses : sequence
        The responses themselves, coded by exact match with the alternatives: a list or tuple
        of str or int (an int stands for its decimal text), a numpy array of any integer,
        string or whole-valued float dtype, or a pandas Series; each container of the same
        values gives the same scores. A matrix is refused: :func:`score_many` takes one
        sequence per row.
    alternatives : iterable of str or int
        The alternatives in their order (``range(0, 10)`` for the digits). Repeated
        alternatives are refused; one that occurs in no sequence gives a warning.
    extended : bool, default True
        Add the extended indices.
    regularity : bool, default True
        With False the regularity index among them is left out (None): its cost grows with
        the square of N.
    codes : bool, default False
        The responses are the alternatives' numbers 1..k instead (a list of ints or a numpy
        integer array).

    Returns
    -------
    Scores
        The scores, read-only.

    Raises
    ------
    ValueError
        With the engine's message for alternatives no door takes (fewer than 2, more than 150,
        an empty or a repeated one: ``'Alternative 10 ("1") repeats alternative 1'``) and for a
        sequence the engine refuses (``'Response 5 ("12") is not one of the alternatives'``,
        ``"Response 3 is empty"``, a missing response, ...).
    TypeError
        For a response that is neither a str nor an int, and a container that holds no
        sequence.

    Warns
    -----
    UserWarning
        For an alternative that occurs in no sequence, and one that a response file could not
        hold as one response.

    Examples
    --------
    >>> import sequora
    >>> s = sequora.score(["H", "T", "T", "H", "T", "H", "H", "T"], ["H", "T"])
    >>> s.n, s.frequencies, s.runs
    (8, (4, 4), 0.0)
    >>> import numpy as np
    >>> digits = [3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2, 6, 4, 3, 3,
    ...           8, 3, 2, 7, 9, 5, 0, 2, 8, 8]
    >>> sequora.score(np.array(digits), range(10)) == sequora.score(digits, range(10))
    True
    """
    alternatives = _alternatives(alternatives)
    values, notes = _sequora.score(responses, alternatives, bool(extended), bool(regularity), bool(codes))
    for note in notes:
        warnings.warn(note, stacklevel=2)
    values["preferred_pairs"] = tuple(
        (alternatives[a - 1], alternatives[b - 1], count)
        for a, b, count in values["preferred_pairs"]
    )
    values["preferred_triplets"] = tuple(
        (alternatives[a - 1], alternatives[b - 1], alternatives[c - 1], count)
        for a, b, c, count in values["preferred_triplets"]
    )
    return Scores(values)


def _ids_and_sequences(sequences, ids):
    pandas = _pandas()
    if isinstance(sequences, Mapping):
        if ids is None:
            ids = list(sequences.keys())
        sequences = list(sequences.values())
    elif pandas is not None and isinstance(sequences, pandas.Series):
        if ids is None:
            ids = list(sequences.index)
        sequences = list(sequences)
    elif not isinstance(sequences, (list, tuple, np.ndarray)):
        sequences = list(sequences)
    if ids is not None:
        ids = list(ids)
    return ids, sequences


def _long_sequences(frame, response, id, order):
    """The sequences of a DataFrame in long format (one row per response): the rows of each
    value of ``id`` in the order the values first appear (all rows one sequence without ``id``),
    ordered by ``order`` within it (a stable sort: equal trials keep their rows' order; without
    ``order``, the rows' order). Gives the ids (the column's values, of its type), the sequences
    and the name of the id column."""
    pandas = _pandas()
    if pandas is None or not isinstance(frame, pandas.DataFrame):
        raise TypeError("response names a column of a DataFrame in long format, which sequences is not")
    for column in (response, id, order):
        if column is not None and column not in frame.columns:
            raise KeyError(f"{column!r} is not a column of the DataFrame")
    rows = frame if order is None else frame.sort_values(order, kind="stable")
    if id is None:
        return None, [rows[response]], "id"
    keys = pandas.unique(frame[id])  # in the order they first appear in the data as given
    groups = dict(tuple(rows.groupby(id, sort=False, dropna=False)[response]))
    return pandas.Series(keys, dtype=frame[id].dtype), [groups[key] for key in keys], id


def score_many(sequences, alternatives, extended=True, ids=None, workers=1, regularity=True, codes=False,
               response=None, id=None, order=None):
    """Scores many sequences against one set of alternatives, one row per sequence.

    Parameters
    ----------
    sequences : DataFrame, iterable, dict, Series or 2-D array
        A DataFrame in long format, one row per response, with ``response`` naming its column
        of responses, ``id`` the column that tells the sequences apart (without it every row
        is one sequence) and ``order`` the column that orders the responses within a sequence
        (a trial number; without it the rows' order counts, so give it when the rows may have
        been sorted): the sequences come in the order their ids first appear, and the id column
        of the result keeps the name and the type of ``id``. Or an iterable of sequences as
        :func:`score` takes them, a two-dimensional numpy array (a row per sequence), a dict of
        sequences (its keys are the ids) or a pandas Series of sequences (its index gives the
        ids), such as ``df.groupby("participant")["response"].agg(list)``.
    alternatives : iterable of str or int
        The alternatives in their order.
    extended : bool, default True
        Add the extended indices.
    ids : iterable, optional
        The ids of the sequences (not with long format).
    workers : int, default 1
        Threads that score, without the GIL, each with its own scorer (``os.cpu_count()`` for
        every core): the rows and their values are the same for any number.
    regularity : bool, default True
        With False the quadratic ``RegularityIndex`` is left empty.
    codes : bool, default False
        Every sequence holds the alternatives' numbers 1..k; a two-dimensional integer array of
        codes is then read by the workers as it is, the fastest form.
    response, id, order : str, optional
        The columns of a DataFrame in long format (see ``sequences``).

    Returns
    -------
    DataFrame or list of dict
        A ``pandas.DataFrame`` when pandas is installed, else a list of dicts: the id column
        (``id``, from ``ids`` or the sequence's position 0..n-1, or the long format's own),
        then the columns that the R package's ``rng_scores`` gives too, with the same names in
        the same order: ``N``, ``k``, the single scores of the results line (``R``, ``RNG``,
        ``NSQ``, ``RNG2``, ``TPI``, ``Runs``, ``Coupon``, ``CouponComplete``,
        ``AdjacencyAscending``, ``AdjacencyDescending``, ``AdjacencyCombined``,
        ``RepetitionGapMean``, ``RepetitionGapMedian``, ``RepetitionGapMode``, ``Phi2`` ...
        ``Phi7``) and, with ``extended``, the extended indices (``DigramRepetitions`` ...
        ``RegularityIndex``; NaN, or None in the dicts, where an index has no value). Counts
        are ints, scores the stored 32-bit floats as Python floats; :func:`score_catalogue`
        says what each column means. A sequence holding a missing response (None, NaN,
        pandas.NA) is not scored: its row is missing (N and the counts in pandas' nullable
        types), with one warning that names the first such sequence.

    Raises
    ------
    SequenceError
        A ValueError with the engine's message, the index and the id of the first sequence the
        engine refuses; nothing is returned then.
    TypeError
        For a response that is neither a str nor an int, or columns named without a DataFrame.
    KeyError
        For a column that the DataFrame does not have.

    Examples
    --------
    >>> import pandas as pd
    >>> import sequora
    >>> long = pd.DataFrame({
    ...     "participant": ["p1"] * 12 + ["p2"] * 12,
    ...     "trial": list(range(12)) * 2,
    ...     "response": [1, 5, 2, 8, 3, 9, 4, 7, 6, 1, 8, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3]})
    >>> scores = sequora.score_many(long.sample(frac=1, random_state=1), range(1, 10),
    ...                             response="response", id="participant", order="trial")
    >>> scores[["participant", "N", "TPI"]]
      participant   N    TPI
    0          p2  12   30.0
    1          p1  12  135.0
    """
    alternatives = _alternatives(alternatives)
    workers = _count(workers, "workers", 1)
    id_name, id_column = "id", None
    if response is not None:
        if ids is not None:
            raise TypeError("ids go with sequences; a DataFrame in long format has its id column")
        id_column, sequences, id_name = _long_sequences(sequences, response, id, order)
        ids = id_column
    elif id is not None or order is not None:
        raise TypeError("id and order name columns of a DataFrame given with response")
    ids, sequences = _ids_and_sequences(sequences, ids)
    matrix, error, notes, missing = _sequora.score_many(
        sequences, alternatives, bool(extended), bool(regularity), workers, bool(codes)
    )
    for note in notes:
        warnings.warn(note, stacklevel=2)
    if missing is not None:
        count, index, position = missing
        first_id = ids[index] if ids is not None and index < len(ids) else None
        name = f"sequence {index}" if first_id is None else f"sequence {index} (id {first_id!r})"
        warnings.warn(_sequora.missing_text(count, name, position), stacklevel=2)
    if error is not None:
        index, kind, text = error
        id = ids[index] if ids is not None and index < len(ids) else None
        if kind == "type":
            where = f"sequence {index}" if id is None else f"sequence {index} (id {id!r})"
            raise TypeError(f"{where}: {text}")
        raise SequenceError(text, index, id)
    count = matrix.shape[0]
    if ids is not None and len(ids) != count:
        raise ValueError(f"{len(ids)} ids for {count} sequences")
    columns = {id_name: ids if ids is not None else np.arange(count)}
    if id_column is not None:
        columns[id_name] = id_column.reset_index(drop=True)  # the column's own type
    columns.update(_score_columns(matrix, bool(extended), nullable=missing is not None))
    return _table(columns, frame=True, copy=False)


def random_sets(n, alternatives, iterations, seed=None):
    """Pseudo-random sets of ``n`` responses drawn from the alternatives.

    The sets of ``sequora-score --random n --iterations iterations --seed seed``, in its order;
    without a seed the generator is seeded from the clock for every set, as the scorer does.
    Ctrl+C ends a long call between two sets. :func:`random_baseline` draws and scores such
    sets in one call without making them lists.

    Parameters
    ----------
    n : int
        The number of responses of each set, 1 to 1000.
    alternatives : iterable of str or int
        The alternatives in their order.
    iterations : int
        The number of sets, 1 to 2147483647.
    seed : int or str, optional
        A whole number from 0 to 2**64 - 1 (an int, or its digits as a str).

    Returns
    -------
    list of list
        ``iterations`` lists of the alternatives (the objects given), ready for
        :func:`score_many`.

    Raises
    ------
    ValueError
        With the scorer's message for a request out of range.

    Examples
    --------
    >>> import sequora
    >>> sequora.random_sets(10, range(10), 2, seed=1)
    [[6, 6, 3, 5, 6, 5, 1, 5, 5, 4], [2, 2, 6, 0, 0, 6, 6, 1, 8, 8]]
    """
    alternatives = _alternatives(alternatives)
    n = _whole(n, "n")
    iterations = _whole(iterations, "iterations")
    if seed is not None and not isinstance(seed, str):
        if isinstance(seed, bool):
            raise TypeError("seed must be an int or a str of digits, not bool")
        seed = str(operator.index(seed))
    return _sequora.random_sets(n, alternatives, iterations, seed)


# The Scores attributes of the door columns that are no compared score.
_SCORES_EXTENDED = {
    "DigramRepetitions": "digram_repetitions",
    "Repetitions": "repetitions",
    "Series": "series",
    "ClusterRatio": "cluster_ratio",
    "FrequencyVariance": "frequency_variance",
    "PokerScore": "poker_score",
    "MaxAutocorrelation": "max_autocorrelation",
    "RegularityIndex": "regularity_index",
}


def _scores_row(scores):
    """A Scores object as a dict of score_many's columns (with the extended ones)."""
    row = {"N": scores.n, "k": scores.k, "CouponComplete": scores.coupon_complete}
    for name, attribute in _COMPARED_ATTRIBUTES.items():
        row[name] = getattr(scores, attribute)
    for order in range(2, 8):
        row[f"Phi{order}"] = scores.phi[order - 2]
    if scores.digram_repetitions is not None:
        for name, attribute in _SCORES_EXTENDED.items():
            row[name] = getattr(scores, attribute)
        for lag in range(3):
            row[f"Autocorrelation{lag + 1}"] = scores.autocorrelation[lag]
            row[f"BlockEntropy{lag + 1}"] = scores.block_entropy[lag]
    return row


def _door_rows(scores):
    """ids, the rows of score_many's columns with the extended ones (NaN where there is none),
    whether the scores have their extended indices, and whether they were one Scores object.
    The fields of read_results_file come as the line holds them (a coupon never completed as 0)."""
    names = [name for name, _ in _sequora.door_columns(True)]
    extended_names = _sequora.extended_field_names()
    pandas = _pandas()
    single = isinstance(scores, Scores)
    if pandas is not None and isinstance(scores, pandas.DataFrame):
        # score_many puts the id first, under its own name (a long format's id column).
        first = scores.columns[0] if len(scores.columns) else None
        named = first is not None and first not in names and first != "SampleSize"
        ids = list(scores[first]) if named else None
        columns = {}
        if "k" not in scores.columns:  # the fields of read_results_file
            k = sum(1 for c in scores.columns if _FREQUENCY_COLUMN.fullmatch(str(c)))
            columns["N"] = scores["SampleSize"] if "SampleSize" in scores.columns else None
            columns["k"] = np.full(len(scores), k, dtype=np.float64)
        missing = [name for name in ["N"] + _sequora.compared_score_names()
                   if name not in scores.columns and columns.get(name) is None]
        if missing:
            raise ValueError(f"the scores lack the columns {', '.join(missing)}")
        matrix = np.full((len(scores), len(names)), np.nan)
        for j, name in enumerate(names):
            column = columns.get(name, scores[name] if name in scores.columns else None)
            if column is not None:
                matrix[:, j] = pandas.Series(column).to_numpy(dtype=np.float64, na_value=np.nan)
        has_extended = all(name in scores.columns for name in extended_names)
        return ids, matrix, has_extended, single
    stored = [scores] if single else list(scores)
    ids, dicts = [], []
    for position, row in enumerate(stored):
        if isinstance(row, Scores):
            ids.append(position)
            dicts.append(_scores_row(row))
        elif isinstance(row, Mapping):
            ids.append(row.get("id", position))
            if "k" not in row:  # a results line
                row = dict(row, N=row["SampleSize"],
                           k=sum(1 for c in row if _FREQUENCY_COLUMN.fullmatch(str(c))))
            dicts.append(row)
        else:
            raise TypeError("scores must be Scores, dicts of score_many or a DataFrame of them")
    matrix = np.array(
        [[np.nan if row.get(name) is None else float(row[name]) for name in names]
         for row in dicts],
        dtype=np.float64,
    ).reshape(len(dicts), len(names))
    has_extended = bool(dicts) and all(
        all(name in row for name in extended_names) for row in dicts)
    return ids, matrix, has_extended, single


def _baseline(baseline):
    """The engine's baseline of a results file or of scores, with its one warning given."""
    if isinstance(baseline, (str, os.PathLike)):
        base = _sequora.Baseline.read(os.fspath(baseline))
    else:
        _, matrix, has_extended, _ = _door_rows(baseline)
        base = _sequora.Baseline.from_rows(matrix, has_extended, "the baseline")
    if base.note():
        warnings.warn(base.note(), stacklevel=3)
    return base


def compare(scores, baseline):
    """Percentile ranks and z-scores of scores against a pseudo-random baseline.

    The rules of ``sequora-score --baseline``: only baseline sets of the set's N and k count;
    each of the eighteen single scores of the results line is compared as that line rounds it,
    the set's own too; the percentile is the share below plus half the share equal, in percent;
    the z-score uses the deviation with divisor n - 1 and is NaN (None in dicts) when that is 0.
    A coupon never completed ranks above every completed one and has no z-score. When both the
    scores and the baseline have their extended indices (``extended=True``, the default of
    :func:`score_many` and :func:`random_baseline`), each of them is compared by the same rules
    among the baseline sets that have a value of it, unrounded.

    ``Overall_pct`` answers for the whole set, right however many scores are compared: the share
    of the baseline's sets, in percent, whose most extreme score (by two-sided percentile) is at
    least as extreme as this set's; below 5 for about 5 % of sets as random as the baseline,
    where some single score lies outside the baseline's middle 95 % for about half of them.

    Parameters
    ----------
    scores : Scores, list of Scores, list of dict or DataFrame
        The sets to compare: what :func:`score`, :func:`score_many` or
        :func:`read_results_file` returned.
    baseline : str, os.PathLike, list or DataFrame
        The path of a results file (the lines of a ``sequora-score --random ... --output`` run
        or of the program's multi-random run; lines that are no results lines are skipped with
        one warning), or scores in any of the forms above, such as what
        :func:`random_baseline` returned.

    Returns
    -------
    DataFrame, list of dict or dict
        After every column of a DataFrame of scores that is no score (its id under its own
        name, groups, conditions; ``id`` for other forms), the columns ``BaselineCount``,
        ``Overall_pct``, ``R_pct``, ``R_z``, ... ``Phi7_z`` and, with the extended indices,
        ``DigramRepetitions_pct`` ... ``RegularityIndex_z``. One dict for one Scores object.
        A set without baseline sets of its N and k has ``BaselineCount`` 0 and NaN values, with
        one warning that names the first such set.

    Raises
    ------
    OSError
        When the baseline file cannot be read.
    ValueError
        When a DataFrame of scores lacks a compared column.

    Warns
    -----
    UserWarning
        For skipped lines of a baseline file, baseline sets left out for a value that is no
        finite number, and sets without baseline sets of their N and k.

    Examples
    --------
    >>> import sequora
    >>> baseline = sequora.random_baseline(30, range(1, 10), iterations=200, seed=1)
    >>> answers = [1, 2, 3, 4, 5, 6, 7, 8, 9] * 3 + [5, 5, 5]
    >>> compared = sequora.compare(sequora.score(answers, range(1, 10)), baseline)
    >>> compared["BaselineCount"], bool(compared["RNG_pct"] > 50)
    (200, True)
    """
    base = _baseline(baseline)
    ids, matrix, has_extended, single = _door_rows(scores)
    result, without = base.compare(matrix, has_extended)
    if without:
        first = without[0]
        name = f"{first}" if single or ids is None else f"{first} (id {ids[first]!r})"
        warnings.warn(
            _sequora.no_baseline_text(len(without), name, int(matrix[first, 0]),
                                      int(matrix[first, 1]), base.name()),
            stacklevel=2,
        )
    columns = {} if single else {"id": ids if ids is not None else list(range(len(matrix)))}
    pandas = _pandas()
    if pandas is not None and isinstance(scores, pandas.DataFrame):
        # Every column of the scores that is no score: the id under its own name, groups,
        # conditions; as R's rng_baseline keeps them.
        score_columns = {c for c, _ in _sequora.door_columns(True)}
        score_columns.add("SampleSize")
        columns = {
            name: scores[name].to_numpy()
            for name in scores.columns
            if name not in score_columns and not _RESULTS_COUNT_COLUMN.match(str(name))
        }
    for j, name in enumerate(_sequora.comparison_columns(has_extended and base.extended())):
        columns[name] = result[:, j].astype(np.int64) if name == "BaselineCount" else result[:, j]
    if single:
        row = _table(columns, frame=False)[0]
        row["BaselineCount"] = int(row["BaselineCount"])
        return row
    return _table(columns, frame=True)


def _progress_bar(total, progress):
    """A tqdm bar for a draw of `total` sets, or None: with progress=None only for a long draw
    and where tqdm is installed; with True wherever tqdm is installed."""
    if progress is False or (progress is None and total < 20000):
        return None
    try:
        from tqdm.auto import tqdm
    except ImportError:
        return None
    return tqdm(total=total, unit="sets", desc="random baseline")


def random_baseline(n, alternatives, iterations, seed=None, extended=True, workers=1,
                    progress=None):
    """A pseudo-random baseline in one call: random sets drawn and scored.

    The table that ``score_many(random_sets(n, alternatives, iterations, seed), alternatives,
    extended=extended)`` gives, value for value, drawn and scored in the engine (no set is made
    a Python list), without the GIL on ``workers`` threads: the same values for any number of
    workers. Ready for :func:`compare` as its baseline, extended indices included.

    Parameters
    ----------
    n : int or list of int
        The number of responses of each set (1 to 1000); several sizes draw ``iterations``
        sets of each, each size from the same seed (the sets of
        ``sequora-score --random n --iterations iterations --seed seed``), one after the other.
    alternatives : iterable of str or int
        The alternatives in their order.
    iterations : int
        The number of sets of each size, 1 to 2147483647.
    seed : int or str, optional
        A whole number from 0 to 2**64 - 1 (an int, or its digits as a str); without one every
        set is reseeded from the clock, as the scorer does.
    extended : bool, default True
        Score the extended indices too.
    workers : int, default 1
        Threads that score the sets (``os.cpu_count()`` for every core).
    progress : bool, optional
        A tqdm progress bar (when tqdm is installed): by default for draws of 20,000 sets or
        more, with True for any, with False for none.

    Returns
    -------
    DataFrame or list of dict
        The columns of :func:`score_many`: ``id`` (0 .. the number of sets - 1), ``N``, ``k``,
        the single scores and, with ``extended``, the extended indices.

    Raises
    ------
    ValueError
        With the scorer's message for ``n``, ``iterations`` or ``seed`` out of range and for
        alternatives no door takes.
    KeyboardInterrupt
        On Ctrl+C, within about a tenth of a second, with every thread stopped.

    Examples
    --------
    >>> import sequora
    >>> baseline = sequora.random_baseline(100, range(10), iterations=50, seed=7)
    >>> len(baseline), list(baseline.columns[:4])
    (50, ['id', 'N', 'k', 'R'])
    >>> drawn = sequora.score_many(sequora.random_sets(100, range(10), 50, seed=7), range(10))
    >>> baseline.equals(drawn)
    True
    """
    alternatives = _alternatives(alternatives)
    sizes = list(n) if isinstance(n, (list, tuple, range, np.ndarray)) else [n]
    sizes = [_whole(size, "n") for size in sizes]
    iterations = _whole(iterations, "iterations")
    workers = _count(workers, "workers", 1)
    if seed is not None and not isinstance(seed, str):
        if isinstance(seed, bool):
            raise TypeError("seed must be an int or a str of digits, not bool")
        seed = str(operator.index(seed))
    bar = _progress_bar(max(iterations, 0) * len(sizes), progress)
    matrices = []
    try:
        for size in sizes:
            done = [0]

            def told(sets, done=done):
                if bar is not None:
                    bar.update(sets - done[0])
                done[0] = sets

            matrices.append(_sequora.draw_rows(size, alternatives, iterations, seed,
                                               bool(extended), workers, told))
    finally:
        if bar is not None:
            bar.close()
    width = len(_sequora.door_columns(bool(extended)))
    matrix = np.concatenate(matrices) if matrices else np.zeros((0, width))
    columns = {"id": np.arange(matrix.shape[0])}
    columns.update(_score_columns(matrix, bool(extended)))
    return _table(columns, frame=True, copy=False)


def read_results_file(path, alternatives):
    r"""The results lines of a results file for these alternatives.

    Parameters
    ----------
    path : str or os.PathLike
        The results file (the program's, or ``sequora-score ... --output``).
    alternatives : iterable or int
        The alternatives, or their number k.

    Returns
    -------
    DataFrame or list of dict
        One row per line, with the fields of the line under the scorer's CSV names
        (``SampleSize``, ``R``, ..., ``Frequency1`` ..., ``Phi7``) as the lines hold them:
        rounded to their decimals, read as floats (a coupon never completed as the line's 0).

    Raises
    ------
    OSError
        When the file cannot be read.
    ValueError
        For k outside 2 to 150.

    Warns
    -----
    UserWarning
        Lines that are no whole results line of k alternatives (a torn last line, the lines of
        other alternatives) are dropped with one warning; a field that is no number (an edited
        file) is read as NaN, with one warning that names the first.

    Examples
    --------
    >>> import os, tempfile
    >>> import sequora
    >>> # One results line of ten responses over two alternatives, as the program writes it.
    >>> fields = (["10", "11.8709", "0.7174", "33.3333", "0.4716", "75.0000", "0.2500", "3.33",
    ...            "30.00", "30.00", "60.00", "3", "7", "3", "4", "3", "4", "2", "1", "1"]
    ...           + ["0"] * 17 + ["1.88", "1.50", "1", "-18.668467", "-33.886951",
    ...                          "-15.013411", "13.010593", "0", "-12.060454"])
    >>> path = os.path.join(tempfile.mkdtemp(), "results.txt")
    >>> with open(path, "w", newline="") as file:
    ...     _ = file.write("\t".join(fields) + "\t\r\n")
    >>> lines = sequora.read_results_file(path, ["heads", "tails"])
    >>> lines[["SampleSize", "RNG", "Frequency1", "Frequency2"]]
       SampleSize     RNG  Frequency1  Frequency2
    0        10.0  0.7174         3.0         7.0
    """
    if isinstance(alternatives, (str, bytes)):
        raise TypeError("alternatives must be a sequence of alternatives or their number")
    try:
        k = operator.index(alternatives)
    except TypeError:
        k = len(_alternatives(alternatives))
    if not 2 <= k <= _sequora.max_alternatives:
        raise ValueError(f"k must be from 2 to {_sequora.max_alternatives}")
    path = os.fspath(path)
    matrix, notes = _sequora.read_results_file(path, k)
    for note in notes:
        warnings.warn(note, stacklevel=2)
    names = _sequora.results_field_names(k)
    return _table({name: matrix[:, j] for j, name in enumerate(names)}, frame=True)


def read_response_file(path):
    r"""The items of a response set file (or an alternatives file) as the program reads them.

    Parameters
    ----------
    path : str or os.PathLike
        The file.

    Returns
    -------
    list of str
        Lines joined, items cut at TABs and every character outside printable ASCII, at most
        1000 items (the rest is dropped with a warning).

    Raises
    ------
    OSError
        When the file cannot be read (``"Cannot open 'x.txt': No such file or directory"``).
    ValueError
        For an empty file.

    Warns
    -----
    UserWarning
        When the file holds more than 1000 items, and when a line's non-ASCII letters were
        split into several items.

    Examples
    --------
    >>> import os, tempfile
    >>> import sequora
    >>> path = os.path.join(tempfile.mkdtemp(), "set.txt")
    >>> with open(path, "w") as file:
    ...     _ = file.write("3\t1\t4\t1\t5\r\n")
    >>> sequora.read_response_file(path)
    ['3', '1', '4', '1', '5']
    """
    path = os.fspath(path)
    items, warning = _sequora.read_response_file(path)
    if warning is not None:
        warnings.warn(f"{path}: {warning}", stacklevel=2)
    return items


def score_catalogue():
    """What each score is: the engine's score catalogue.

    ``sequora-score --catalogue`` prints the same table and R's ``score_catalogue()`` gives it.

    Returns
    -------
    DataFrame or list of dict
        One row per column of :func:`score_many` after its id, with ``name`` (the column),
        ``results_field`` (the field of the results line and the scorer's CSV column; empty
        where the line has none), ``json_key`` (the key of the scorer's JSON), ``kind``,
        ``line_decimals`` (the decimals of the results line and CSV; -1 where the line has no
        such field), ``less_random`` (the direction in which a sequence less random than chance
        moves the score: "higher", "lower", "either way", or empty for N and k), ``title``,
        ``meaning``, ``chance`` (what chance gives, where it is known), ``reference`` (the
        publication that defined it) and ``range`` (the values it can take, where its
        definition bounds them: "0 to 100", "0 or more"). A ``pandas.DataFrame`` when pandas is
        installed.

    Examples
    --------
    >>> import sequora
    >>> catalogue = sequora.score_catalogue()
    >>> catalogue.set_index("name").loc["RNG", ["less_random", "title"]].tolist()
    ['higher', 'RNG']
    """
    lines = _sequora.catalogue_tsv().splitlines()
    names = lines[0].split("\t")
    rows = [dict(zip(names, line.split("\t"))) for line in lines[1:]]
    for row in rows:
        row["line_decimals"] = int(row["line_decimals"])
    pandas = _pandas()
    return pandas.DataFrame(rows, columns=names) if pandas is not None else rows

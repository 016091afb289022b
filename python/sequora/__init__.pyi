# Type hints of the sequora package (the functions are documented in __init__.py).
import os
from collections.abc import Iterable, Mapping, Sequence
from typing import Any, Optional, Union

import numpy as np
import numpy.typing as npt

__version__: str

_Alternative = Union[str, int]
_Responses = Union[Sequence[_Alternative], npt.NDArray[np.integer[Any]]]
_Alternatives = Iterable[_Alternative]
_Path = Union[str, os.PathLike[str]]
# A pandas.DataFrame when pandas is installed, else a list of dicts (one per row).
_Table = Any
_Row = dict[str, Any]

class SequenceError(ValueError):
    message: str
    index: int
    id: Any
    def __init__(self, message: str, index: int, id: Any = ...) -> None: ...

class Scores:
    n: int
    k: int
    redundancy: float
    rng: float
    nsq: float
    rng2: float
    tpi: float
    runs: float
    coupon: float
    coupon_complete: bool
    adjacency_ascending: float
    adjacency_descending: float
    adjacency_combined: float
    repetition_gap_mean: float
    repetition_gap_median: float
    repetition_gap_modes: tuple[float, ...]
    phi: tuple[float, float, float, float, float, float]
    frequencies: tuple[int, ...]
    differences: tuple[int, ...]
    repetition_distances: tuple[int, ...]
    phases: tuple[int, ...]
    expected_phases: tuple[float, ...]
    preferred_pairs: tuple[tuple[_Alternative, _Alternative, int], ...]
    preferred_triplets: tuple[tuple[_Alternative, _Alternative, _Alternative, int], ...]
    digram_repetitions: Optional[int]
    repetitions: Optional[int]
    series: Optional[int]
    cluster_ratio: Optional[float]
    frequency_variance: Optional[float]
    poker_score: Optional[int]
    autocorrelation: Optional[tuple[Optional[float], Optional[float], Optional[float]]]
    max_autocorrelation: Optional[float]
    block_entropy: Optional[tuple[Optional[float], Optional[float], Optional[float]]]
    regularity_index: Optional[float]
    def __init__(self, values: Mapping[str, Any]) -> None: ...
    def as_dict(self) -> dict[str, Any]: ...

def score(
    responses: _Responses,
    alternatives: _Alternatives,
    extended: bool = ...,
    regularity: bool = ...,
    codes: bool = ...,
) -> Scores: ...
def score_many(
    sequences: Union[Iterable[_Responses], Mapping[Any, _Responses], npt.NDArray[np.integer[Any]]],
    alternatives: _Alternatives,
    extended: bool = ...,
    ids: Optional[Iterable[Any]] = ...,
    workers: int = ...,
    regularity: bool = ...,
    codes: bool = ...,
    response: Optional[str] = ...,
    id: Optional[str] = ...,
    order: Optional[str] = ...,
) -> _Table: ...
def random_sets(
    n: int, alternatives: _Alternatives, iterations: int, seed: Optional[Union[int, str]] = ...
) -> list[list[_Alternative]]: ...
def random_baseline(
    n: Union[int, Sequence[int]],
    alternatives: _Alternatives,
    iterations: int,
    seed: Optional[Union[int, str]] = ...,
    extended: bool = ...,
    workers: int = ...,
    progress: Optional[bool] = ...,
) -> _Table: ...
def compare(
    scores: Union[Scores, Sequence[Scores], Sequence[_Row], _Table],
    baseline: Union[_Path, Sequence[Scores], Sequence[_Row], _Table],
) -> Union[_Row, _Table]: ...
def read_results_file(path: _Path, alternatives: Union[_Alternatives, int]) -> _Table: ...
def read_response_file(path: _Path) -> list[str]: ...
def score_catalogue() -> _Table: ...

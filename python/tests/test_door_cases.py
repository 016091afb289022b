"""The table of requests that every door is asked (tests/data/door-cases.tsv): the module gives
the outcome and the text of the scorer and of the other doors."""

import warnings

import pytest

import sequora
from conftest import ROOT

TABLE = ROOT / "tests" / "data" / "door-cases.tsv"


def _items(text):
    if text == "-":
        return []
    items = []
    for item in text.split("|"):
        low, dots, high = item.partition("..")
        if dots and low.lstrip("-").isdigit() and high.lstrip("-").isdigit():
            items += [str(v) for v in range(int(low), int(high) + 1)]
        elif "*" in item[1:] and item.rsplit("*", 1)[1].isdigit():
            text, count = item.rsplit("*", 1)
            items += [text] * int(count)
        else:
            items.append(item)
    return items


def _cases():
    cases = []
    for line in TABLE.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t") + [""]
        cases.append(pytest.param(*fields[:6], id=f"{fields[0]}-{fields[1]}"))
    return cases


def _baseline_outcome(alternatives, asked, folder):
    """compare() of one seeded set with the table's baseline: its outcome and its text, with
    the path written as {baseline} and the door's own prefix ("sequence 0: ") left out."""
    n, which = asked.split()
    path = {
        "random": TABLE.parent / "door-baseline.txt",
        "edited": TABLE.parent / "door-baseline-edited.txt",
    }.get(which, folder / "missing.txt")
    scores = sequora.score(sequora.random_sets(int(n), alternatives, 1, seed="2")[0], alternatives)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            compared = sequora.compare(scores, str(path))
        except OSError as error:
            return ("refused", error.strerror.replace(str(path), "{baseline}"))
    texts = [str(w.message).replace(str(path), "{baseline}") for w in caught]
    texts = [t.split(": ", 1)[1] if t.startswith("sequence ") else t for t in texts]
    outcome = "compared" if compared["BaselineCount"] else "no-baseline"
    return (outcome, "\n".join(texts))


@pytest.mark.parametrize("kind,name,alternatives,asked,outcome,message", _cases())
def test_every_door_case_has_the_other_doors_outcome_and_text(
    kind, name, alternatives, asked, outcome, message, tmp_path
):
    alternatives = _items(alternatives)
    if kind == "baseline":
        assert _baseline_outcome(alternatives, asked, tmp_path) == (outcome, message)
        return
    try:
        if kind == "score":
            sequora.score(_items(asked), alternatives, extended=False)
        elif kind == "random":
            n, sets = (int(v) for v in asked.split())
            sequora.random_sets(n, alternatives, sets, seed="1")
        else:
            sequora.random_sets(10, alternatives, 5, seed=asked)
        got = ("scored", "")
    except sequora.SequenceError as error:
        got = ("refused", error.message)
    except ValueError as error:
        got = ("refused", str(error))
    assert got == (outcome, message)

"""The examples of the docstrings and of the tutorial run as they are written."""

import doctest
import pathlib

import pytest

import sequora

TUTORIAL = pathlib.Path(__file__).resolve().parents[1] / "docs" / "tutorial.md"
FLAGS = doctest.NORMALIZE_WHITESPACE | doctest.ELLIPSIS


def test_every_public_function_has_numpy_style_sections_and_examples():
    for name in sequora.__all__:
        item = getattr(sequora, name)
        doc = item.__doc__ or ""
        assert "Examples\n    --------" in doc, name
        if callable(item) and not isinstance(item, type):
            for section in ("Parameters", "Returns") if name != "score_catalogue" else ("Returns",):
                assert f"{section}\n    ----" in doc, (name, section)


def test_the_docstring_examples_run():
    result = doctest.testmod(sequora, optionflags=FLAGS, raise_on_error=False)
    assert result.attempted >= 40
    assert result.failed == 0


def test_the_tutorial_runs_as_written(tmp_path, monkeypatch):
    pytest.importorskip("matplotlib")
    pytest.importorskip("pandas")
    monkeypatch.chdir(tmp_path)  # its plot is written into the current folder
    result = doctest.testfile(str(TUTORIAL), module_relative=False, optionflags=FLAGS)
    assert result.attempted >= 25
    assert result.failed == 0
    assert (tmp_path / "rng-against-baseline.png").stat().st_size > 1000

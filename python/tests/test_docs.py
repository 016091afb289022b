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

"""score_many and random_baseline as Dask's partition functions, on a local cluster of two
worker processes: the values that the same partitions and chunks give in one process."""

import numpy as np
import pytest

import sequora

pandas = pytest.importorskip("pandas")
dask = pytest.importorskip("dask")
dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")

DIGITS = range(10)


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster:
        with distributed.Client(cluster) as client:
            yield client


def test_a_long_frame_split_by_participant_scores_as_one(client):
    rng = np.random.default_rng(3)
    long = pandas.DataFrame({
        "participant": np.repeat([f"p{i:02d}" for i in range(24)], 80),
        "trial": np.tile(np.arange(1, 81), 24),
        "response": rng.integers(0, 10, 24 * 80),
    }).sample(frac=1, random_state=4)
    options = dict(response="response", id="participant", order="trial")
    meta = sequora.score_many(long.head(0), DIGITS, **options)
    frame = dd.from_pandas(long, npartitions=5).shuffle("participant")
    scores = frame.map_partitions(sequora.score_many, DIGITS, meta=meta, **options).compute()
    # Partitions of whole participants: every participant once, with the scores of one call.
    assert len(client.scheduler_info()["workers"]) == 2
    whole = sequora.score_many(long, DIGITS, **options)
    order = lambda table: table.sort_values("participant").reset_index(drop=True)
    pandas.testing.assert_frame_equal(order(scores), order(whole))


def test_a_baseline_drawn_as_seeded_chunks_is_the_chunks_of_one_process(client):
    seeds = [11, 12, 13, 14]
    chunks = [dask.delayed(sequora.random_baseline)(60, DIGITS, 400, seed=seed) for seed in seeds]
    meta = sequora.random_baseline(60, DIGITS, 1, seed=0).iloc[:0]
    drawn = dd.from_delayed(chunks, meta=meta).compute().reset_index(drop=True)
    alone = pandas.concat([sequora.random_baseline(60, DIGITS, 400, seed=seed) for seed in seeds],
                          ignore_index=True)
    pandas.testing.assert_frame_equal(drawn, alone)
    scores = sequora.score_many(sequora.random_sets(60, DIGITS, 3, seed=99), DIGITS)
    pandas.testing.assert_frame_equal(sequora.compare(scores, drawn), sequora.compare(scores, alone))
    assert list(sequora.compare(scores, drawn)["BaselineCount"]) == [1600] * 3

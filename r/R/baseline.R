#' Scores compared with a pseudo-random baseline
#'
#' The percentile rank and the z-score of each single score of each sequence among the
#' baseline's sets of the same N and k, with the rules of `sequora-score --baseline`: the
#' eighteen scores `R`, `RNG`, `NSQ`, `RNG2`, `TPI`, `Runs`, `Coupon`, the three adjacency
#' fields, `RepetitionGapMean`, `RepetitionGapMedian` and `Phi2` to `Phi7` are compared as the
#' results line rounds them (the sequence's own too, so that a sequence ties exactly with a
#' baseline set of the same responses); the percentile rank is the share of baseline values
#' below plus half the share equal, in percent; the z-score divides by the standard deviation
#' with divisor n - 1 and is `NA` where that is 0. A coupon that was never completed (missing in
#' [rng_scores()], 0 in a results file) is greater than N: it ranks above every completed coupon,
#' ties with the other ones never completed, and has no z-score; the coupon's mean and deviation
#' are those of the completed sets.
#'
#' When both the scores and the baseline have their extended indices (`extended = TRUE`, the
#' default of [rng_scores()] and [rng_random_baseline()]), each of them is compared too, by the
#' same rules, among the baseline sets of the same N and k that have a value of it (unrounded,
#' as `--extended` writes them): the window's comparison with a drawn baseline, row for row.
#'
#' @param scores The sequences to compare: a data.frame from [rng_scores()], or one from
#'   [read_results_file()].
#' @param baseline The baseline: a data.frame from [rng_scores()] (of [rng_random()] sets, for
#'   instance) or from [read_results_file()], or the path of a results file (the program's
#'   multi-random run or `sequora-score --random ... --output`), read as `--baseline` reads it:
#'   lines that are not results lines are skipped with one warning.
#' @return A data.frame with every column of `scores` that is no score (its id under its own
#'   name, grouping columns, conditions), the `N` and `k` of each sequence, `BaselineCount` (the
#'   baseline sets used), `Overall_pct` (the share of the baseline's sets, in percent, whose most
#'   extreme score, by two-sided percentile, is at least as extreme as this set's: one answer for
#'   the whole set, right however many scores are compared, below 5 for about 5 % of sets as
#'   random as the baseline) and, for each compared score, `<score>_pct`
#'   and `<score>_z`, the CSV columns of `--baseline`, then, with the extended indices,
#'   `DigramRepetitions_pct`, `DigramRepetitions_z` ... `RegularityIndex_z`. A sequence without
#'   any baseline set of its N and k has `BaselineCount` 0 and `NA` values, with one warning
#'   that names the first such sequence. A baseline set with a value that is no finite number
#'   (an edited table) is left out, with a warning that names its row.
#' @examples
#' baseline <- rng_random_baseline(30, 1:9, iterations = 200, seed = 1)
#' participant <- c(1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9,
#'                  9, 8, 7, 6, 5, 4, 3, 2, 1, 5, 5, 5)
#' compared <- rng_baseline(rng_scores(participant, 1:9), baseline)
#' compared[, c("BaselineCount", "RNG_pct", "RNG_z", "TPI_pct", "ClusterRatio_pct")]
#' @export
rng_baseline <- function(scores, baseline) {
  set <- door_matrix(scores, "scores")
  file <- NULL
  base <- list(columns = set$columns[0L], extended = FALSE)
  if (is.character(baseline) && length(baseline) == 1L && !is.na(baseline)) {
    file <- path.expand(baseline)
    base$columns <- NULL
  } else {
    base <- door_matrix(baseline, "baseline", missing_allowed = TRUE)
  }
  out <- .Call(sequora_compare, set$columns, set$extended, base$columns, base$extended, file)
  if (nzchar(out$warning)) warning(out$warning, call. = FALSE)
  if (length(out$without)) {
    first <- out$without[[1L]]
    ids <- if (!is.null(set$ids)) set$ids else seq_len(nrow(scores))
    warning(.Call(sequora_no_baseline_text, length(out$without), id_text(ids[[first]]),
                  set$columns$N[[first]], set$columns$k[[first]], out$name),
            call. = FALSE)
  }
  # Every column of `scores` that is no score (its id, under any name; a grouping of dplyr;
  # a condition), then N and k.
  score_columns <- c(door_columns(TRUE), "SampleSize",
                     grep("^(Frequency|Difference|RepetitionDistance)", names(scores),
                          value = TRUE))
  kept <- as.list(scores[setdiff(names(scores), score_columns)])
  as_data_frame(c(kept, list(N = as.integer(set$columns$N), k = as.integer(set$columns$k)),
                  out$columns))
}

# The columns of rng_scores (with the extended ones: NA where the frame has none) of a
# data.frame of rng_scores() or rng_random_baseline(), or of read_results_file() (the values of
# results lines, a coupon never completed as the line's 0), as doubles; whether the frame has
# the extended indices; its ids.
door_matrix <- function(frame, what, missing_allowed = FALSE) {
  if (!is.data.frame(frame))
    stop(sprintf("'%s' must be a data.frame of rng_scores() or read_results_file()", what),
         call. = FALSE)
  names <- door_columns(TRUE)
  compared <- .Call(sequora_compared_names)
  stored <- "N" %in% names(frame)
  given <- frame
  if (!stored) {
    given <- list(N = frame$SampleSize,
                  k = rep.int(sum(grepl("^Frequency[0-9]+$", names(frame))), nrow(frame)))
    for (name in compared) given[[name]] <- frame[[name]]
  }
  missing <- setdiff(c("N", "k", compared), names(Filter(Negate(is.null), as.list(given))))
  if (length(missing) > 0L)
    stop(sprintf("'%s' lacks the columns %s", what, paste(missing, collapse = ", ")),
         call. = FALSE)
  rows <- nrow(frame)
  columns <- lapply(names, function(name) {
    column <- given[[name]]
    if (is.null(column)) rep.int(NA_real_, rows) else as.double(column)
  })
  names(columns) <- names
  # A set to compare needs every compared score (a baseline set without one is left out by the
  # engine, with a warning that names its row); the coupon of a set that never completed it is
  # missing, and CouponComplete says so.
  values <- columns[compared]
  values$Coupon[columns$CouponComplete %in% 0] <- 0
  if (anyNA(columns$N) || anyNA(columns$k) ||
        (!missing_allowed && any(vapply(values, anyNA, logical(1)))))
    stop(sprintf("'%s' holds NA in a compared column", what), call. = FALSE)
  extended <- stored && all(door_columns(TRUE)[-seq_along(door_columns(FALSE))] %in% names(frame))
  # rng_scores() puts the id first, under its own name.
  id <- if (length(frame) && !names(frame)[[1L]] %in% c(names, "SampleSize")) frame[[1L]]
  list(columns = columns, extended = extended, ids = id)
}

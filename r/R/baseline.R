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
#'   and `<score>_z`, the CSV columns of `--baseline`. A sequence without any baseline set of its
#'   N and k has `BaselineCount` 0 and `NA` values, with a warning in the program's words.
#' @examples
#' baseline <- rng_scores(rng_random(30, 1:9, iterations = 200, seed = 1), 1:9,
#'                        extended = FALSE)
#' participant <- c(1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9,
#'                  9, 8, 7, 6, 5, 4, 3, 2, 1, 5, 5, 5)
#' compared <- rng_baseline(rng_scores(participant, 1:9), baseline)
#' compared[, c("BaselineCount", "RNG_pct", "RNG_z", "TPI_pct")]
#' @export
rng_baseline <- function(scores, baseline) {
  set <- compared_columns(scores, "scores")
  file <- NULL
  base <- list(N = integer(), k = integer(), values = list(), stored = TRUE)
  if (is.character(baseline) && length(baseline) == 1L && !is.na(baseline)) {
    file <- path.expand(baseline)
  } else {
    base <- compared_columns(baseline, "baseline", missing_allowed = TRUE)
  }
  out <- .Call(sequora_baseline, set$N, set$k, set$values, set$stored,
               base$N, base$k, base$values, base$stored, file)
  for (message in out$warnings) warning(message, call. = FALSE)
  # Every column of `scores` that is no score (its id, under any name; a grouping of dplyr;
  # a condition), then N and k.
  score_columns <- c(door_columns(TRUE), "SampleSize",
                     grep("^(Frequency|Difference|RepetitionDistance)", names(scores),
                          value = TRUE))
  kept <- as.list(scores[setdiff(names(scores), score_columns)])
  as_data_frame(c(kept, list(N = set$N, k = set$k), out$columns))
}

# N, k and the compared score columns of a data.frame of rng_scores() (stored scores) or of
# read_results_file() (the values of results lines).
compared_columns <- function(frame, what, missing_allowed = FALSE) {
  if (!is.data.frame(frame))
    stop(sprintf("'%s' must be a data.frame of rng_scores() or read_results_file()", what),
         call. = FALSE)
  names <- .Call(sequora_compared_names)
  stored <- "N" %in% names(frame)
  if (stored) {
    N <- frame$N
    k <- frame$k
  } else {
    N <- frame$SampleSize
    k <- rep.int(sum(grepl("^Frequency[0-9]+$", names(frame))), nrow(frame))
  }
  missing <- setdiff(c(names, if (stored) "k"), names(frame))
  if (is.null(N) || length(missing) > 0L)
    stop(sprintf("'%s' lacks the columns %s", what,
                 paste(c(if (is.null(N)) "N", missing), collapse = ", ")), call. = FALSE)
  values <- lapply(names, function(name) as.double(frame[[name]]))
  # A coupon never completed is missing in rng_scores(); the engine takes it as the results
  # line holds it, 0, and ranks it as never completed.
  coupon <- match("Coupon", names)
  if (stored && "CouponComplete" %in% names(frame))
    values[[coupon]][!frame$CouponComplete & is.na(values[[coupon]])] <- 0
  # A baseline set with a missing or infinite score is left out by the engine, with a warning
  # that names its row; a set to compare needs every score.
  if (anyNA(N) || anyNA(k) || (!missing_allowed && any(vapply(values, anyNA, logical(1)))))
    stop(sprintf("'%s' holds NA in a compared column", what), call. = FALSE)
  list(N = as.integer(N), k = as.integer(k), values = values, stored = stored)
}

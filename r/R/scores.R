#' Scores of randomness for response sequences
#'
#' Scores one response sequence or many with the engine of Sequora: redundancy, RNG, RNG2,
#' the null score quotient, turning points, runs, coupon, adjacency, repetition gaps and the
#' phi index of the orders 2 to 7, and with `extended = TRUE` the extended indices. The values
#' are those of `sequora-score`, bit for bit.
#'
#' Responses are coded by exact match against the alternatives: a response is the alternative
#' with the same text (character responses, compared byte for byte in UTF-8, case included, so
#' any text such as `"Bär"` or `"chien"` works) or the same value (numeric responses, matched
#' with [match()]). A sequence holds at most 1000 responses; the alternatives are 2 to 150.
#'
#' Each score column holds the score as the engine stores it, a 32-bit float, widened to double
#' (exact); the scorer's results line and CSV round it to 2, 4 or 6 decimals. `Coupon` is `NA`
#' for a sequence that never collected every alternative (the results line holds 0 there), and
#' `CouponComplete` says whether it did. `RepetitionGapMode` is the results line's
#' field: the first modal repetition distance, negative when several distances share the mode
#' (every mode is in [rng_details()]). The extended columns are `NA` where an index has no value
#' (an autocorrelation of a lag not below N, `RegularityIndex` for N < k^2).
#'
#' @param x A data.frame in long format (one row per response; name its columns with
#'   `response`, `id` and `order`), one sequence (an atomic vector of responses) or a list of
#'   sequences. The names of the list become the `id` column; without names, `id` is the
#'   position in the list. A matrix is refused: give its rows (`split(x, row(x))`) or columns
#'   as a list.
#' @param response,id,order For a data.frame `x`: the names of its column of responses, of the
#'   column that tells the sequences apart (a participant, a session; without it every row is one
#'   sequence) and of the column that orders the responses within a sequence (a trial number;
#'   without it the rows' order counts, so say it when the rows may have been sorted). The
#'   sequences come in the order their ids first appear, and the `id` column of the result takes
#'   the name and the type of the `id` column.
#' @param alternatives The response alternatives in their order: a character or numeric vector,
#'   for example `0:9`, `letters` or [alternative_range()].
#' @param extended Whether to add the extended indices (`DigramRepetitions`, `Repetitions`,
#'   `Series`, `ClusterRatio`, `FrequencyVariance`, `PokerScore`, `Autocorrelation1` to `3`,
#'   `MaxAutocorrelation`, `BlockEntropy1` to `3`, `RegularityIndex`).
#' @param codes Whether the sequences hold the alternatives' numbers 1 to k rather than the
#'   responses themselves (`FALSE`, the default: a response is matched with the alternatives,
#'   whatever the vector's type, so that a factor, a character and a numeric vector of the same
#'   responses score the same).
#' @param regularity Whether to compute `RegularityIndex` (`NA` when `FALSE`). It is quadratic in
#'   N, about half a millisecond for N = 1000, ten times all the other scores: leave it out for
#'   many long sequences when it is not needed.
#' @return A data.frame with one row per sequence: `id`, `N`, `k`, the single scores of the
#'   results line under the scorer's CSV column names (`R`, `RNG`, `NSQ`, `RNG2`, `TPI`, `Runs`,
#'   `Coupon` and the logical `CouponComplete`, `AdjacencyAscending`, `AdjacencyDescending`,
#'   `AdjacencyCombined`,
#'   `RepetitionGapMean`, `RepetitionGapMedian`, `RepetitionGapMode`, `Phi2` to `Phi7`) and, with
#'   `extended = TRUE`, the extended indices.
#' @section Errors: Alternatives that no door takes are an error: fewer than 2, more than 150,
#'   an empty one (`"Alternative 3 is empty"`) or one repeated (`'Alternative 10 ("1") repeats
#'   alternative 1'`: equal alternatives would be counted twice in k). A sequence that the
#'   engine refuses raises an error of class `sequora_refusal` with the engine's text
#'   (`'Response 5 ("12") is not one of the alternatives'`, `"Response 3 is empty"`, `"You must
#'   enter some responses"`, `"More than 1000 responses: the set was not scored"`) in `text`,
#'   the sequence's `id` and `index`, and the `position` of the response at fault. A sequence
#'   holding `NA` is not scored: its row is `NA`, with one warning that names it.
#'   A warning says when alternatives seem not the sequences' own: one that occurs in no
#'   sequence although they hold ten responses per alternative (`"alternative 0 occurs in no
#'   sequence: are the alternatives right?"`: the digits 0 to 9 for responses of 1 to 9 change
#'   every score), or one that a response file could not hold as one item (`"B\u00e4r"`).
#' @seealso [rng_details()] for the frequencies, differences, repetition distances, phase
#'   lengths and preferred pairs and triplets; [rng_baseline()] to compare scores with
#'   pseudo-random sets.
#' @examples
#' # Several participants in long format: one row per response.
#' responses <- data.frame(
#'   participant = rep(c("p01", "p02"), each = 20),
#'   trial = rep(1:20, 2),
#'   response = c(3, 7, 1, 9, 4, 2, 8, 6, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2,
#'                5, 5, 2, 8, 1, 9, 3, 7, 4, 6, 2, 8, 3, 9, 1, 7, 4, 6, 5, 2)
#' )
#' rng_scores(responses, 1:9, response = "response", id = "participant", order = "trial",
#'            extended = FALSE)
#'
#' # One sequence.
#' rng_scores(c(1, 5, 3, 9, 2, 2, 7, 4, 8, 6, 1, 3), alternatives = 1:9)
#'
#' # Any texts are alternatives.
#' rng_scores(c("chien", "chat", "Bär", "chat", "chien", "Bär"), c("chien", "chat", "Bär"))
#'
#' # A refusal names the sequence.
#' tryCatch(rng_scores(list(a = 1:3, b = c(1, 12)), 1:9),
#'          sequora_refusal = function(e) conditionMessage(e))
#' @export
rng_scores <- function(x, alternatives, extended = TRUE, regularity = extended, codes = FALSE,
                       response = NULL, id = NULL, order = NULL) {
  check_flag(extended, "extended")
  check_flag(regularity, "regularity")
  check_flag(codes, "codes")
  sets <- as_sets(x, response, id, order)
  alts <- as_alternatives(alternatives)
  # A sequence holding NA is not scored: its row is NA, with one warning naming it; the others
  # are scored as they are.
  missing <- vapply(sets$sequences, function(set) is.atomic(set) && anyNA(set), logical(1))
  scored <- sets$sequences[!missing]
  coded <- code_sets(scored, sets$ids[!missing], alts, codes)
  out <- .Call(sequora_score, coded, alts$texts, attr(coded, "by_address"), extended,
               regularity, FALSE)
  raise_refusal(out, sets$ids[!missing], scored, codes)
  give_warnings(attr(out, "warnings"))
  if (any(missing)) {
    which_missing <- which(missing)
    first <- which_missing[1L]
    warning(.Call(sequora_missing_text, length(which_missing),
                  paste("sequence", id_text(sets$ids[[first]])),
                  which(is.na(sets$sequences[[first]]))[1L]),
            call. = FALSE)
  }
  k <- length(alts$texts)
  # The scored rows in their places, NA rows for the sequences not scored.
  rows <- cumsum(!missing)
  rows[missing] <- NA
  columns <- c(list(sets$ids, out$N[rows], rep.int(k, length(rows))),
               lapply(unname(out[-1L]), function(column) column[rows]))
  names(columns) <- c(if (is.null(sets$id_name)) "id" else sets$id_name, door_columns(extended))
  as_data_frame(columns)
}

#' The vector results of response sequences
#'
#' The tables of the results window for each sequence: the response frequencies, the first
#' order differences, the repetition distances, the modal repetition gaps, the observed and
#' expected phase lengths and the preferred pairs and triplets.
#'
#' They are given here rather than as list columns of [rng_scores()], whose data.frame then
#' holds one number per cell: it can be written with [write.csv()], merged and modelled as it
#' is, and the tables, whose lengths differ from sequence to sequence, stay vectors and
#' data.frames of their own.
#'
#' @inheritParams rng_scores
#' @return For one sequence a list; for a list of sequences a list of such lists, named by the
#'   ids. Each holds
#'   \describe{
#'     \item{frequencies}{integer, the count of each alternative, named by the alternatives.}
#'     \item{differences}{integer, the count of each first order difference of the
#'       alternatives' positions, named from `-(k - 1)` to `k - 1`.}
#'     \item{repetition_distances}{integer, how often a response recurs after 1, 2, ...
#'       places, up to the longest distance.}
#'     \item{repetition_gap_modes}{numeric, the modal repetition distances, ascending.}
#'     \item{phases}{data.frame of `length`, `observed` and `expected` counts of the phases
#'       (ascending or descending stretches).}
#'     \item{preferred_pairs, preferred_triplets}{data.frames of the pairs and triplets the
#'       program lists as preferred, with the alternatives and their `count`.}
#'   }
#' @examples
#' d <- rng_details(c(1, 5, 3, 9, 2, 2, 7, 4, 8, 6, 1, 3, 5, 7, 9), 1:9)
#' d$frequencies
#' d$phases
#' @export
rng_details <- function(x, alternatives, response = NULL, id = NULL, order = NULL) {
  sets <- as_sets(x, response, id, order)
  alts <- as_alternatives(alternatives)
  coded <- code_sets(sets$sequences, sets$ids, alts)
  out <- .Call(sequora_score, coded, alts$texts, attr(coded, "by_address"), FALSE, FALSE,
               TRUE)
  raise_refusal(out, sets$ids, sets$sequences)
  k <- length(alts$texts)
  values <- alts$values
  shape <- function(d) {
    frequencies <- stats::setNames(d$frequencies, alts$texts)
    differences <- stats::setNames(d$differences, seq.int(-(k - 1L), k - 1L))
    distances <- d$repetition_distances
    names(distances) <- seq_along(distances)
    phases <- as_data_frame(list(
      length = seq_along(d$phases_observed),
      observed = d$phases_observed,
      expected = d$phases_expected
    ))
    pairs <- as_data_frame(list(
      first = values[d$pairs[[1L]]], second = values[d$pairs[[2L]]], count = d$pairs[[3L]]
    ))
    triplets <- as_data_frame(list(
      first = values[d$triplets[[1L]]], second = values[d$triplets[[2L]]],
      third = values[d$triplets[[3L]]], count = d$triplets[[4L]]
    ))
    list(frequencies = frequencies, differences = differences,
         repetition_distances = distances, repetition_gap_modes = d$repetition_gap_modes,
         phases = phases, preferred_pairs = pairs, preferred_triplets = triplets)
  }
  details <- lapply(out$details, shape)
  if (sets$single) return(details[[1L]])
  names(details) <- as.character(sets$ids)
  details
}

#' A numeric series of alternatives
#'
#' The whole numbers from `from` to `to`, as the alternatives window's numeric series makes
#' them, with its checks: both bounds needed (`"Range must be entered"`), at most 150 values
#' (`"Max of  150 values"`), `from` not above `to` (`"Positive range only"`), both within
#' -32768 to 32767. Bounds are rounded half to even.
#'
#' @param from,to The first and the last number.
#' @return An integer vector.
#' @examples
#' alternative_range(0, 9)
#' rng_scores(c(0, 4, 2, 8, 1, 1, 6, 3, 7, 5), alternative_range(0, 9), extended = FALSE)
#' @export
alternative_range <- function(from, to) {
  bound <- function(value, name) {
    if (!is.numeric(value) || length(value) != 1L || is.na(value))
      stop(sprintf("'%s' must be one number", name), call. = FALSE)
    format(value, digits = 15, scientific = FALSE, trim = TRUE)
  }
  series <- .Call(sequora_numeric_series, bound(from, "from"), bound(to, "to"))
  as.integer(series)
}

#' What each score is
#'
#' The engine's score catalogue: one row per column of [rng_scores()] after its `id`, with what
#' the score means, which way a sequence less random than chance moves it, what chance gives
#' where that is known, and the publication that defined it. The scorer prints the same table
#' with `sequora-score --catalogue`, and the Python module gives it as `score_catalogue()`; the
#' help page [sequora-scores] lists it.
#'
#' @return A data.frame with the columns `name` (the column of [rng_scores()]), `results_field`
#'   (the field of the results line and the scorer's CSV column, empty where the line has none),
#'   `json_key` (the key of the scorer's JSON), `kind`, `line_decimals` (the decimals of the
#'   results line and CSV; -1 where the line has no such field), `less_random` (`"higher"`,
#'   `"lower"`, `"either way"`, or empty for N and k), `title`, `meaning`, `chance`,
#'   `reference` and `range` (the values the score can take, where its definition bounds them:
#'   `"0 to 100"`, `"0 or more"`).
#' @examples
#' catalogue <- score_catalogue()
#' catalogue[catalogue$less_random == "lower", c("name", "meaning")]
#' @export
score_catalogue <- function() {
  text <- .Call(sequora_catalogue)
  catalogue <- utils::read.delim(text = text, colClasses = "character",
                                 na.strings = character(), quote = "", check.names = FALSE)
  catalogue$line_decimals <- as.integer(catalogue$line_decimals)
  catalogue
}

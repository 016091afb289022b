#' Pseudo-random response sets
#'
#' Draws `iterations` sets of `n` responses from the alternatives with the generator of the
#' program's multi-random run. With a seed the sets are those of
#' `sequora-score --random n --iterations iterations --seed seed` over the same alternatives,
#' so that their scores are the lines of that run; without one every set is reseeded from the
#' clock.
#'
#' The checks of every door apply: `n` from 1 to 1000, `iterations` from 1 to 2147483647, the
#' seed a whole number from 0 to 2^64 - 1, with the same messages as `sequora-score`
#' (`"The sample size must be a whole number from 1 to 1000, not 0"`).
#'
#' @param n The number of responses of each set, 1 to 1000.
#' @param alternatives The response alternatives in their order (see [rng_scores()]).
#' @param iterations The number of sets, 1 to 2147483647.
#' @param seed A whole number from 0 to 2^64 - 1 (numbers above 2^53 as a character string of
#'   digits), or `NULL` to reseed from the clock.
#' @return A list of `iterations` vectors of the alternatives, ready for [rng_scores()].
#' @examples
#' sets <- rng_random(100, 0:9, iterations = 5, seed = 1)
#' sets[[1]][1:20]
#' rng_scores(sets, 0:9, extended = FALSE)[, c("id", "R", "RNG", "TPI")]
#' @export
rng_random <- function(n, alternatives, iterations, seed = NULL) {
  n <- one_number(n, "n")
  iterations <- one_number(iterations, "iterations")
  alts <- as_alternatives(alternatives)
  codes <- .Call(sequora_random_sets, alts$texts, n, iterations, seed_text(seed))
  values <- alts$values
  lapply(codes, function(set) values[set])
}

#' A pseudo-random baseline in one call
#'
#' Draws `iterations` pseudo-random sets of each size in `n` and scores them in the engine: the
#' table that `rng_scores(rng_random(n, alternatives, iterations, seed), alternatives,
#' extended = extended)` gives, value for value, without holding the sets in R. Ready for
#' [rng_baseline()] as its baseline, extended indices included.
#'
#' A long draw shows a progress bar ([utils::txtProgressBar()]) in an interactive session, and
#' Ctrl+C ends it within about a tenth of a second (an `interrupt` condition), with no thread
#' of it left.
#'
#' @param n The number of responses of each set, 1 to 1000; several sizes draw `iterations`
#'   sets of each, each size from the same seed, one after the other.
#' @param alternatives The response alternatives in their order (see [rng_scores()]).
#' @param iterations The number of sets of each size, 1 to 2147483647.
#' @param seed A whole number from 0 to 2^64 - 1 (above 2^53 as a character string of digits),
#'   or `NULL` to reseed every set from the clock.
#' @param extended Whether to score the extended indices too.
#' @param workers Threads that score the sets: the values are the same for any number.
#' @param progress Whether to show a progress bar; by default in an interactive session for a
#'   draw of 20,000 sets or more.
#' @return A data.frame with the columns of [rng_scores()]: `id` (1 to the number of sets), `N`,
#'   `k`, the single scores and, with `extended`, the extended indices.
#' @examples
#' baseline <- rng_random_baseline(100, 0:9, iterations = 50, seed = 7)
#' baseline[1:3, c("id", "N", "R", "RNG", "ClusterRatio")]
#' identical(baseline, rng_scores(rng_random(100, 0:9, 50, seed = 7), 0:9))
#' @export
rng_random_baseline <- function(n, alternatives, iterations, seed = NULL, extended = TRUE,
                                workers = 1L, progress = NULL) {
  check_flag(extended, "extended")
  if (!is.numeric(n) || length(n) < 1L || anyNA(n))
    stop("'n' must be one or more whole numbers", call. = FALSE)
  iterations <- one_number(iterations, "iterations")
  workers <- whole_number(workers, "workers", 1, 1024)
  alts <- as_alternatives(alternatives)
  seed_text <- seed_text(seed)
  total <- length(n) * max(iterations, 0)
  if (is.null(progress)) progress <- interactive() && total >= 20000
  check_flag(progress, "progress")
  bar <- NULL
  if (progress) {
    bar <- utils::txtProgressBar(min = 0, max = total, style = 3)
    on.exit(close(bar), add = TRUE)
  }
  parts <- list()
  before <- 0
  for (size in n) {
    size <- one_number(size, "n")
    tell <- if (is.null(bar)) NULL else function(done) utils::setTxtProgressBar(bar, before + done)
    out <- .Call(sequora_draw_rows, alts$texts, size, iterations, seed_text, extended,
                 workers, tell)
    if (isTRUE(out$interrupted))
      stop(structure(class = c("interrupt", "condition"),
                     list(message = "the draw of the random baseline was interrupted",
                          call = NULL)))
    parts[[length(parts) + 1L]] <- out$columns
    before <- before + iterations
  }
  columns <- lapply(seq_along(parts[[1L]]), function(j) unlist(lapply(parts, `[[`, j)))
  count <- length(columns[[1L]])
  columns <- c(list(seq_len(count), columns[[1L]], rep.int(length(alts$texts), count)),
               columns[-1L])
  names(columns) <- c("id", door_columns(extended))
  as_data_frame(columns)
}

# The seed as the engine's seed reader takes it: NULL, or its digits.
seed_text <- function(seed) {
  if (is.null(seed)) return(NULL)
  if (is.numeric(seed) && length(seed) == 1L && !is.na(seed) && abs(seed) <= 2^53)
    return(format(seed, scientific = FALSE, trim = TRUE, digits = 15))
  if (is.character(seed) && length(seed) == 1L && !is.na(seed)) return(seed)
  stop(paste("'seed' must be NULL or a whole number from 0 to 18446744073709551615",
             "(above 2^53 as a character string of digits)"),
       call. = FALSE)
}

# One whole number as the engine's request checks take it (a double, so that counts beyond R's
# integers are named as given); what is no whole number is the door's own conversion error.
one_number <- function(value, name) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value) || value != floor(value))
    stop(sprintf("'%s' must be one whole number", name), call. = FALSE)
  as.double(value)
}

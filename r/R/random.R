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
  seed_text <- NULL
  if (!is.null(seed)) {
    if (is.numeric(seed) && length(seed) == 1L && !is.na(seed) && abs(seed) <= 2^53) {
      seed_text <- format(seed, scientific = FALSE, trim = TRUE, digits = 15)
    } else if (is.character(seed) && length(seed) == 1L && !is.na(seed)) {
      seed_text <- seed
    } else {
      stop(paste("'seed' must be NULL or a whole number from 0 to 18446744073709551615",
                 "(above 2^53 as a character string of digits)"),
           call. = FALSE)
    }
  }
  codes <- .Call(sequora_random_sets, alts$texts, n, iterations, seed_text)
  values <- alts$values
  lapply(codes, function(set) values[set])
}

# One whole number as the engine's request checks take it (a double, so that counts beyond R's
# integers are named as given); what is no whole number is the door's own conversion error.
one_number <- function(value, name) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value) || value != floor(value))
    stop(sprintf("'%s' must be one whole number", name), call. = FALSE)
  as.double(value)
}

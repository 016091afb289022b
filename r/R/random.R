#' Pseudo-random response sets
#'
#' Draws `iterations` sets of `n` responses from the alternatives with the generator of the
#' program's multi-random run. With a seed the sets are those of
#' `sequora-score --random n --iterations iterations --seed seed` over the same alternatives,
#' so that their scores are the lines of that run; without one every set is reseeded from the
#' clock.
#'
#' The run's own checks apply: `"Sample Size must be entered"` (`n` = 0),
#' `"Sample Size must be greater than zero"`, `"Maximum Sample size of  1000"` and
#' `"You must enter a value for Iterations"` (`iterations` = 0); at most 32767 sets are drawn
#' in one run, as in the program (draw more with other seeds).
#'
#' @param n The number of responses of each set, 1 to 1000.
#' @param alternatives The response alternatives in their order (see [rng_scores()]).
#' @param iterations The number of sets, 1 to 32767.
#' @param seed A whole number from 0 to 2^64 - 1 (numbers above 2^53 as a character string of
#'   digits), or `NULL` to reseed from the clock.
#' @return A list of `iterations` vectors of the alternatives, ready for [rng_scores()].
#' @examples
#' sets <- rng_random(100, 0:9, iterations = 5, seed = 1)
#' sets[[1]][1:20]
#' rng_scores(sets, 0:9, extended = FALSE)[, c("id", "R", "RNG", "TPI")]
#' @export
rng_random <- function(n, alternatives, iterations, seed = NULL) {
  n <- whole_number(n, "n", -32768, 32767)
  iterations <- whole_number(iterations, "iterations", 0, 32767)
  if (iterations == 0L) stop("You must enter a value for Iterations", call. = FALSE)
  alts <- as_alternatives(alternatives)
  seed_text <- NULL
  if (!is.null(seed)) {
    if (is.numeric(seed) && length(seed) == 1L && !is.na(seed) && seed >= 0 &&
          seed == floor(seed) && seed <= 2^53) {
      seed_text <- format(seed, scientific = FALSE, trim = TRUE)
    } else if (is.character(seed) && length(seed) == 1L && !is.na(seed)) {
      seed_text <- seed
    } else {
      stop(paste("'seed' must be NULL or a whole number from 0 to 18446744073709551615",
                 "(above 2^53 as a character string of digits)"),
           call. = FALSE)
    }
  }
  k <- length(alts$texts)
  if (k < 2L || k > 150L) stop_alternatives(k)
  codes <- .Call(sequora_random_sets, k, n, iterations, seed_text)
  values <- alts$values
  lapply(codes, function(set) values[set])
}

#' Read a results file
#'
#' Reads the lines of a results file written by the program's "Print to file...", its
#' multi-random run or `sequora-score`: one row per line, one column per field, named as the
#' scorer's CSV names them (`SampleSize`, `R`, `RNG`, `NSQ`, `RNG2`, `TPI`, `Runs`, `Coupon`,
#' the adjacency fields, `Frequency1` ... `Frequencyk`, the differences, `RepetitionDistance1`
#' to `20`, `RepetitionDistanceOver20`, `RepetitionGapMean`, `RepetitionGapMedian`,
#' `RepetitionGapMode`, `Phi2` to `Phi7`). Values are the numbers the line holds, rounded as it
#' rounds them; a decimal comma reads as a point.
#'
#' Only lines of `length(alternatives)` alternatives (40 + 3k fields) are kept. A line cut short
#' by a crash while it was written, lines of other alternatives and other text are dropped with
#' one warning. A field that is no number (an edited file) is `NA`, with one warning that names
#' the first such field and its line.
#'
#' @param path The results file.
#' @param alternatives The response alternatives of the sets (only their number is used).
#' @return A data.frame (of class `sequora_results`) with one row per results line.
#' @examples
#' lines <- system.file("extdata", "digits.results.txt", package = "sequora")
#' results <- read_results_file(lines, 0:9)
#' results[, c("SampleSize", "R", "RNG", "TPI", "Phi2")]
#' @export
read_results_file <- function(path, alternatives) {
  path <- one_path(path)
  k <- length(as_alternatives(alternatives)$texts)
  if (k < 2L || k > 150L)
    stop("'alternatives' must be the 2 to 150 alternatives of the sets", call. = FALSE)
  out <- .Call(sequora_read_results, path, k)
  if (out$skipped > 0) warning(out$warning, call. = FALSE)
  if (nzchar(out$unread)) warning(out$unread, call. = FALSE)
  frame <- as_data_frame(out$columns)
  class(frame) <- c("sequora_results", "data.frame")
  frame
}

#' Read a response set file
#'
#' The items of a response set (or alternatives) file as the program's Open command takes them:
#' any text cut into items at blanks, tabs, commas, line ends and every character outside
#' printable ASCII; a file that begins with a UTF-16 byte order mark is read as UTF-16.
#'
#' A file that cannot be read, or is empty, is an error that names it and says why (`"Cannot
#' open 'x.txt': No such file or directory"`, `"'x.txt' is empty"`). A file of more than 1000
#' items gives the first 1000 with a warning, as the program takes them.
#'
#' @param path The file.
#' @return A character vector of the items.
#' @examples
#' set <- read_response_file(system.file("extdata", "digits.set1.txt", package = "sequora"))
#' head(set)
#' rng_scores(set, read_response_file(
#'   system.file("extdata", "digits.alternatives.txt", package = "sequora")))
#' @export
read_response_file <- function(path) {
  path <- one_path(path)
  out <- .Call(sequora_read_items, path)
  if (out$outcome == "refused")
    stop(if (out$names_file) out$message else sprintf("%s: %s", path, out$message), call. = FALSE)
  if (out$outcome == "truncated") warning(sprintf("%s: %s", path, out$message), call. = FALSE)
  out$items
}

one_path <- function(path) {
  if (!is.character(path) || length(path) != 1L || is.na(path))
    stop("'path' must be one file name", call. = FALSE)
  path.expand(path)
}

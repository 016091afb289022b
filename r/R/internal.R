# The sequences of `x` with their ids: one atomic vector, a list of them, or a data.frame in
# long format (one row per response) with its `response`, `id` and `order` columns.
as_sets <- function(x, response = NULL, id = NULL, order = NULL) {
  if (!is.null(response)) return(long_sets(x, response, id, order))
  if (!is.null(id) || !is.null(order))
    stop("'id' and 'order' name columns of a data.frame given with 'response'", call. = FALSE)
  if (is.data.frame(x))
    stop(paste("'x' is a data.frame: name its column of responses with 'response' (and the",
               "sequence's and the trial's columns with 'id' and 'order')"), call. = FALSE)
  if (!(is.atomic(x) || is.list(x)) || is.null(x))
    stop("'x' must be a vector of responses or a list of such vectors", call. = FALSE)
  # A matrix flattened into one sequence would join its rows or columns without a word.
  if (is.matrix(x))
    stop(paste("'x' is a matrix: give a list of sequences, such as split(x, row(x)) for its",
               "rows or split(x, col(x)) for its columns"), call. = FALSE)
  if (is.atomic(x)) return(list(sequences = list(x), ids = 1L, single = TRUE))
  ids <- names(x)
  if (is.null(ids)) ids <- seq_along(x) else ids[is.na(ids)] <- ""
  list(sequences = unname(x), ids = ids, single = FALSE)
}

# A data.frame in long format as sequences: the rows of each value of `id` (in the order the
# values first appear; all rows one sequence without `id`), ordered by `order` within it (a
# stable order: equal trials keep their rows' order; without `order`, the rows' order). The ids
# keep their type, and `id_name` the column's name.
long_sets <- function(x, response, id, order) {
  if (!is.data.frame(x))
    stop("'response' names a column of a data.frame in long format: 'x' is none", call. = FALSE)
  for (column in c(response, id, order)) {
    if (!is.character(column) || length(column) != 1L || !column %in% names(x))
      stop(sprintf("'%s' is not a column of 'x'", paste(column, collapse = ", ")),
           call. = FALSE)
  }
  keys <- if (is.null(id)) rep.int(1L, nrow(x)) else x[[id]]
  ids <- unique(keys)  # in the order they first appear in the data as given
  rows <- if (is.null(order)) seq_len(nrow(x)) else base::order(x[[order]], method = "radix")
  groups <- split(x[[response]][rows], factor(match(keys, ids)[rows], levels = seq_along(ids)))
  list(sequences = unname(groups), ids = if (is.null(id)) 1L else ids, single = FALSE,
       id_name = if (is.null(id)) "id" else id)
}

# The alternatives as the engine takes them (UTF-8 texts) and as the R side gives them back
# (the vector as given, for the sets of rng_random() and the pairs of rng_details()).
as_alternatives <- function(alternatives) {
  if (is.factor(alternatives)) alternatives <- as.character(alternatives)
  if (!is.atomic(alternatives) || is.null(alternatives) || anyNA(alternatives))
    stop("'alternatives' must be a vector of the alternatives, without NA", call. = FALSE)
  texts <- if (is.character(alternatives)) enc2utf8(alternatives) else as.character(alternatives)
  list(texts = texts, values = unname(alternatives))
}

# Each sequence as the engine is given it: texts as they are, coded in the glue by the address of
# their strings in R's cache, or by the engine byte for byte in UTF-8; other vectors as the
# positions of their values among the alternatives (0 for a value that is none of them, refused
# by the engine with its position). Equal alternatives the engine refuses before any set.
code_sets <- function(sequences, ids, alts, as_codes = FALSE) {
  coded <- vector("list", length(sequences))
  for (i in seq_along(sequences)) {
    set <- sequences[[i]]
    if (is.factor(set)) set <- as.character(set)
    if (!is.atomic(set) || is.null(set))
      stop(sprintf("sequence %s is not a vector of responses", id_text(ids[[i]])),
           call. = FALSE)
    if (anyNA(set)) {
      stop(sprintf("sequence %s holds NA at position %d", id_text(ids[[i]]),
                   which(is.na(set))[1L]), call. = FALSE)
    }
    coded[[i]] <- if (as_codes) {
      # The alternatives' numbers 1..k, as given: the engine refuses any other at its place.
      if (!is.numeric(set) || any(set != floor(set)))
        stop(sprintf("sequence %s: codes must be whole numbers from 1 to k", id_text(ids[[i]])),
             call. = FALSE)
      as.integer(pmax(pmin(set, .Machine$integer.max), -.Machine$integer.max))
    } else if (is.character(set)) {
      set
    } else {
      codes <- match(set, alts$values)
      codes[is.na(codes)] <- 0L
      codes
    }
  }
  attr(coded, "by_address") <- !as_codes
  coded
}

id_text <- function(id) if (is.character(id)) sprintf("'%s'", id) else as.character(id)

# A refusal of the engine as an R condition with the engine's text and the sequence's id. A
# response whose value matched no alternative went to the engine as the code 0: its text names
# the value as R writes it.
raise_refusal <- function(out, ids, sequences = NULL, codes = FALSE) {
  if (is.null(out$refused)) return(invisible())
  if (out$refused == 0L) stop(out$message, call. = FALSE)
  index <- out$refused
  id <- ids[[index]]
  text <- out$message
  if (isTRUE(out$not_a_code) && !is.null(sequences) && !codes) {
    value <- sequences[[index]][[out$position]]
    text <- .Call(sequora_not_an_alternative, out$position, as.character(value))
  }
  condition <- structure(
    class = c("sequora_refusal", "error", "condition"),
    list(message = sprintf("sequence %s: %s", id_text(id), text), call = NULL,
         text = text, id = id, index = index, position = out$position)
  )
  stop(condition)
}

as_data_frame <- function(columns) {
  n <- if (length(columns)) length(columns[[1L]]) else 0L
  structure(columns, class = "data.frame", row.names = .set_row_names(n))
}

check_flag <- function(value, name) {
  if (!is.logical(value) || length(value) != 1L || is.na(value))
    stop(sprintf("'%s' must be TRUE or FALSE", name), call. = FALSE)
}

whole_number <- function(value, name, from, to) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value) || value != floor(value) ||
        value < from || value > to)
    stop(sprintf("'%s' must be a whole number from %s to %s", name, from, to), call. = FALSE)
  as.integer(value)
}

# The shortest texts of values as 32-bit floats or as doubles, as the scorer's JSON and CSV write
# them: the tests compare the two doors through them.
float_text <- function(x) .Call(sequora_shortest_text, as.double(x), TRUE)
double_text <- function(x) .Call(sequora_shortest_text, as.double(x), FALSE)

# The columns of rng_scores after `id`: the engine's score catalogue names them, and the Python
# door takes the same names.
door_columns <- function(extended) .Call(sequora_door_columns, extended)

# The engine's warnings about the alternatives of a call ("alternative 0 occurs in no sequence:
# are the alternatives right?"), each once.
give_warnings <- function(texts) {
  for (text in texts) warning(text, call. = FALSE)
}

# The table of requests that every door is asked (tests/data/door-cases.tsv, copied into the
# package when it is built): the package gives the outcome and the text of the scorer and of the
# other doors.

door_items <- function(list) {
  if (identical(list, "-")) return(character())
  items <- strsplit(paste0(list, "|"), "|", fixed = TRUE)[[1L]]
  unlist(lapply(items, function(item) {
    if (grepl("^-?[0-9]+\\.\\.-?[0-9]+$", item)) {
      bounds <- as.integer(strsplit(item, "..", fixed = TRUE)[[1L]])
      as.character(seq.int(bounds[1L], bounds[2L]))
    } else if (grepl(".\\*[0-9]+$", item)) {
      at <- regexpr("\\*[0-9]+$", item)
      rep(substr(item, 1L, at - 1L), as.integer(substring(item, at + 1L)))
    } else {
      item
    }
  }))
}

# rng_baseline() of one seeded set with the table's baseline: its outcome and its text.
door_baseline_outcome <- function(case, alternatives) {
  asked <- strsplit(case$request, " ", fixed = TRUE)[[1L]]
  path <- switch(asked[2L],
                 random = test_path("door-baseline.txt"),
                 edited = test_path("door-baseline-edited.txt"),
                 file.path(tempdir(), "missing.txt"))
  scores <- rng_scores(rng_random(as.numeric(asked[1L]), alternatives, 1, seed = "2"),
                       alternatives)
  texts <- character()
  compared <- withCallingHandlers(
    tryCatch(rng_baseline(scores, path), error = function(e) e),
    warning = function(w) {
      texts <<- c(texts, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  # The path as {baseline}, and the door's own prefix ("sequence 1: ") left out.
  unpath <- function(text) sub("^sequence [0-9]+: ", "", gsub(path, "{baseline}", text, fixed = TRUE))
  if (inherits(compared, "error"))
    return(list(outcome = "refused", message = unpath(conditionMessage(compared))))
  list(outcome = if (isTRUE(compared$BaselineCount > 0)) "compared" else "no-baseline",
       message = paste(unpath(texts), collapse = "\n"))
}

door_outcome <- function(case) {
  alternatives <- door_items(case$alternatives)
  if (case$kind == "baseline") return(door_baseline_outcome(case, alternatives))
  tryCatch({
    if (case$kind == "score") {
      rng_scores(door_items(case$request), alternatives, extended = FALSE)
    } else if (case$kind == "random") {
      numbers <- as.numeric(strsplit(case$request, " ", fixed = TRUE)[[1L]])
      rng_random(numbers[1L], alternatives, numbers[2L], seed = "1")
    } else {
      rng_random(10, alternatives, 5, seed = case$request)
    }
    list(outcome = "scored", message = "")
  }, sequora_refusal = function(e) list(outcome = "refused", message = e$text),
  error = function(e) list(outcome = "refused", message = conditionMessage(e)))
}

test_that("every request of the door-case table has the other doors' outcome and text", {
  table <- test_path("door-cases.tsv")
  skip_if_not(file.exists(table), "the door-case table is copied in when the package is built")
  lines <- readLines(table, encoding = "UTF-8")
  lines <- lines[nzchar(lines) & !startsWith(lines, "#")]
  expect_gt(length(lines), 0L)
  for (line in lines) {
    f <- strsplit(line, "\t", fixed = TRUE)[[1L]]
    case <- list(kind = f[1L], name = f[2L], alternatives = f[3L], request = f[4L],
                 outcome = f[5L], message = if (length(f) >= 6L) f[6L] else "")
    # The outcome and its text; a set of few alternatives may draw a warning beside them.
    got <- suppressWarnings(door_outcome(case))
    expect_identical(got$outcome, case$outcome, label = paste(case$kind, case$name))
    expect_identical(got$message, case$message, label = paste(case$kind, case$name))
  }
})

test_that("rng_scores has the columns of the Python door, named by the score catalogue", {
  scores <- rng_scores(rep_len(c(1:9, 0), 30), 0:9)
  expect_identical(names(scores), c("id", door_columns(TRUE)))
  expect_identical(names(scores)[1:6], c("id", "N", "k", "R", "RNG", "NSQ"))
  expect_identical(names(rng_scores(1:5, 0:9, extended = FALSE)),
                   c("id", door_columns(FALSE)))
})

test_that("score_catalogue names rng_scores' columns and says what they mean", {
  catalogue <- score_catalogue()
  expect_identical(catalogue$name, door_columns(TRUE))
  r <- catalogue[catalogue$name == "R", ]
  expect_identical(c(r$less_random, r$line_decimals), c("higher", "4"))
  expect_true(all(nzchar(catalogue$meaning)))
})

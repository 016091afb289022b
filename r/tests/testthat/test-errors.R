# Refusals are conditions with the program's texts and the sequence's id; bad arguments stop
# with a message; nothing of one call or one set leaks into the next.

# The forms only R has (the texts' refusals are the door-case table's, test-door-cases.R).
refusals <- list(
  list(name = "a number that is no alternative", x = list(p1 = c(1, 2), p2 = c(1, 12, 3)), k = 9,
       text = 'Response 2 ("12") is not one of the alternatives', id = "p2", index = 2L),
  list(name = "a text that is no alternative", x = list(c("a", "b"), c("a", "z")),
       alternatives = c("a", "b"), text = 'Response 2 ("z") is not one of the alternatives',
       id = 2L, index = 2L),
  list(name = "no responses", x = list(a = 1:3, b = integer()), k = 9,
       text = "You must enter some responses", id = "b", index = 2L),
  list(name = "an empty element", x = c("a", "", "b"), alternatives = c("a", "b"),
       text = "Response 2 is empty", id = 1L, index = 1L),
  list(name = "over a thousand", x = list(long = rep(1:2, 501)), k = 2,
       text = "More than 1000 responses: the set was not scored", id = "long", index = 1L)
)

test_that("refused sequences raise sequora_refusal with the program's text and id", {
  for (case in refusals) {
    alternatives <- if (is.null(case$alternatives)) seq_len(case$k) else case$alternatives
    condition <- tryCatch(rng_scores(case$x, alternatives), sequora_refusal = identity)
    expect_s3_class(condition, "sequora_refusal")
    expect_identical(condition$text, case$text, label = case$name)
    expect_identical(condition$id, case$id, label = case$name)
    expect_identical(condition$index, case$index, label = case$name)
    expect_match(conditionMessage(condition), case$text, fixed = TRUE)
  }
})

test_that("bad arguments stop with a message", {
  expect_error(rng_scores(1:3, 1), "at least 2 alternatives")
  expect_error(rng_scores(1:3, 1:151), "More than 150 alternatives: at most 150 can be used")
  expect_error(rng_scores(1:3, c(1:9, 1)), 'Alternative 10 ("1") repeats alternative 1',
               fixed = TRUE)

  expect_error(rng_scores(1:3, c(1, NA)), "without NA")
  expect_error(rng_scores(data.frame(x = 1:3), 1:9), "name its column of responses")
  expect_error(rng_scores(list(list(1)), 1:9), "not a vector")
  expect_error(rng_scores(1:3, 1:9, extended = NA), "TRUE or FALSE")
  expect_error(rng_random(10, 1:9, 2.5, 1), "'iterations' must be one whole number")
  expect_error(rng_random(10, 1:9, 5, seed = list()), "'seed' must be")
  expect_error(alternative_range(5, 1), "Positive range only")
  expect_error(alternative_range(1, 200), "Max of  150 values")
  expect_error(alternative_range(NA, 3), "must be one number")
  expect_identical(alternative_range(-2, 2), -2:2)
})

test_that("nothing of one set or one call leaks into the next", {
  short <- c(1, 5, 3, 9, 2)
  fresh <- rng_scores(short, 1:9)
  long <- rep_len(c(1, 8, 2, 7, 3, 6, 4, 5, 9), 900)
  expect_error(rng_scores(list(long, c(1, 99)), 1:9), class = "sequora_refusal")
  again <- rng_scores(list(long, c(4, 4, 4, 4, 1), short), 1:9)
  expect_identical(again[3, -1], `row.names<-`(fresh[, -1], 3L))
  expect_identical(rng_scores(short, 1:9), fresh)
})

test_that("every container of the same responses scores alike; codes only with codes = TRUE", {
  # Alternatives 9 to 1: codes differ from the values, so a vector read as codes would score
  # other adjacencies.
  alternatives <- 9:1
  responses <- c(3, 4, 5, 6, 2, 9, 1, 8, 7, 7, 3, 2, 1, 5, 6, 4, 8, 9, 2, 3)
  expected <- rng_scores(responses, alternatives)
  containers <- list(double = responses, integer = as.integer(responses),
                     character = as.character(responses), factor = factor(responses))
  for (name in names(containers))
    expect_identical(rng_scores(containers[[name]], alternatives), expected, label = name)
  expect_identical(rng_scores(match(responses, alternatives), alternatives, codes = TRUE),
                   expected)
  condition <- tryCatch(rng_scores(c(1, 10, 2), alternatives, codes = TRUE),
                        sequora_refusal = identity)
  expect_identical(condition$text, "Response 2 is not a code from 1 to 9")
  expect_error(rng_scores(matrix(1:9, 3), 1:9), "is a matrix: give a list of sequences")
})

test_that("alternatives that seem not the sequences' own are warned about", {
  sets <- rng_random(100, 1:9, 3, seed = 4)
  expect_warning(rng_scores(sets, 0:9),
                 "alternative 0 occurs in no sequence: are the alternatives right?", fixed = TRUE)
  expect_warning(rng_scores(rep(c("B\u00e4r", "chien"), 3), c("B\u00e4r", "chien")),
                 'alternative "B\u00e4r" would be read from a response file as more than one item',
                 fixed = TRUE)
  expect_no_warning(rng_scores(sets, 1:9))
})

test_that("a sequence holding NA is not scored, the others are", {
  expect_warning(scores <- rng_scores(list(a = c(1, 5, 3, 9, 2), b = c(1, NA, 2), c = 1:9), 1:9),
                 "1 sequence not scored: sequence 'b' holds a missing response (at position 2)",
                 fixed = TRUE)
  expect_identical(scores$id, c("a", "b", "c"))
  expect_true(all(is.na(unlist(scores[2, -(1:3)]))))
  expect_identical(scores[c(1, 3), -1], `row.names<-`(rng_scores(list(a = c(1, 5, 3, 9, 2), c = 1:9), 1:9)[, -1], c(1L, 3L)))
})

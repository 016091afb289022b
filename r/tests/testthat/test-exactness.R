# The package's values are the scorer's: the bundled examples and the peer sequences, each value
# compared as the float (or double) it is, and each CSV cell as the line's rounding of it.

sets_path <- function(file) expected("sets", file)

test_that("the examples score as the scorer scores them", {
  for (name in c("digits", "letters")) {
    alternatives <- read_response_file(sets_path(paste0(name, ".alternatives.txt")))
    lines <- read_jsonl(name)
    csv <- read_expected_csv(paste0(name, ".csv"))
    files <- csv$file
    sets <- stats::setNames(lapply(sets_path(files), read_response_file), files)
    scores <- rng_scores(sets, alternatives)
    expect_identical(scores$id, files)
    expect_scorer_values(scores, lines, csv)
  }
})

peer <- utils::read.delim(testthat::test_path("peer-extended-indices.tsv"), comment.char = "#",
                          colClasses = c(name = "character", codes = "character"))

test_that("the peer sequences score as the scorer scores them, and as the peers' values", {
  for (k in unique(peer$k)) {
    rows <- peer[peer$k == k, ]
    sets <- stats::setNames(lapply(strsplit(rows$codes, " ", fixed = TRUE), as.integer),
                            rows$name)
    scores <- rng_scores(sets, seq_len(k))
    lines <- read_jsonl(paste0("peer-k", k))
    csv <- read_expected_csv(paste0("peer-k", k, ".csv"))
    expect_identical(csv$file, paste0(rows$name, ".txt"))
    expect_scorer_values(scores, lines, csv)

    # The same sets as the alternatives' texts give the same bits.
    as_texts <- rng_scores(lapply(sets, as.character), as.character(seq_len(k)))
    expect_identical(as_texts, scores)

    for (column in intersect(names(peer)[-(1:3)], names(scores))) {
      given <- !is.na(rows[[column]])
      expect_equal(scores[[column]][given], rows[[column]][given], tolerance = 1e-6,
                   label = column)
    }
  }
})

test_that("the vector results are the scorer's", {
  alternatives <- read_response_file(sets_path("digits.alternatives.txt"))
  lines <- read_jsonl("digits")
  files <- read_expected_csv("digits.csv")$file
  details <- rng_details(stats::setNames(lapply(sets_path(files), read_response_file), files),
                         alternatives)
  expect_named(details, files)
  pairs <- json_rows(lines, "PreferredPairs", 3L)
  triplets <- json_rows(lines, "PreferredTriplets", 4L)
  for (i in seq_along(files)) {
    d <- details[[i]]
    expect_identical(as.character(d$frequencies), json_array(lines, "ResponseFrequencies")[[i]])
    expect_identical(names(d$frequencies), alternatives)
    expect_identical(as.character(d$differences), json_array(lines, "DifferenceCounts")[[i]])
    expect_identical(names(d$differences), as.character(-9:9))
    expect_identical(as.character(d$repetition_distances),
                     json_array(lines, "RepetitionDistanceCounts")[[i]])
    expect_identical(sequora:::float_text(d$repetition_gap_modes),
                     json_array(lines, "RepetitionGapModes")[[i]])
    expect_identical(as.character(d$phases$observed), json_array(lines, "ObservedPhaseCounts")[[i]])
    expect_identical(sequora:::float_text(d$phases$expected),
                     json_array(lines, "ExpectedPhaseCounts")[[i]])
    expect_identical(d$preferred_pairs$first, alternatives[pairs[[i]][, 1]])
    expect_identical(d$preferred_pairs$second, alternatives[pairs[[i]][, 2]])
    expect_identical(d$preferred_pairs$count, pairs[[i]][, 3])
    expect_identical(d$preferred_triplets$third, alternatives[triplets[[i]][, 3]])
    expect_identical(d$preferred_triplets$count, triplets[[i]][, 4])
  }
  one <- rng_details(read_response_file(sets_path(files[[1]])), alternatives)
  expect_identical(one, details[[1]])
})

test_that("any texts are alternatives, matched exactly", {
  words <- c("chien", "chat", "B\u00e4r", "Chat")
  x <- c("chien", "chat", "B\u00e4r", "Chat", "chat", "B\u00e4r", "chien", "Chat")
  latin1 <- iconv(x, "UTF-8", "latin1")
  # "Bär" is one alternative in memory; a response file would hold it as two items, which
  # each call says once.
  expect_warning(by_text <- rng_scores(x, words), "would be read from a response file")
  expect_identical(suppressWarnings(rng_scores(latin1, words)), by_text)
  # The same texts in strings without an encoding mark.
  unmarked <- vapply(x, function(s) rawToChar(charToRaw(s)), "", USE.NAMES = FALSE)
  expect_identical(suppressWarnings(rng_scores(unmarked, words)), by_text)
  expect_identical(rng_scores(match(x, words), seq_along(words))[, -1], by_text[, -1])
  expect_error(rng_scores(c("chien", "CHIEN"), words),
               'Response 2 ("CHIEN") is not one of the alternatives', fixed = TRUE)
})

test_that("equal alternatives and empty responses are refused, never taken silently", {
  # Equal alternatives would score a response as the last of them with k counting both; an
  # empty last response would be dropped.
  expect_error(rng_scores(c("a", "b", "a", "c"), c("a", "b", "a", "c")),
               'Alternative 3 ("a") repeats alternative 1', fixed = TRUE)
  expect_error(rng_scores(c(1, 2, 1), c(1, 2, 1)), 'Alternative 3 ("1") repeats alternative 1',
               fixed = TRUE)
  expect_error(rng_scores(c("a", "b", "a", ""), c("a", "b")), "Response 4 is empty",
               class = "sequora_refusal")
})

test_that("the regularity index can be left out, and only it", {
  sets <- rng_random(200, 0:9, 3, seed = 5)
  full <- rng_scores(sets, 0:9)
  without <- rng_scores(sets, 0:9, regularity = FALSE)
  expect_false(anyNA(full$RegularityIndex))
  expect_true(all(is.na(without$RegularityIndex)))
  without$RegularityIndex <- full$RegularityIndex
  expect_identical(without, full)
  expect_named(rng_scores(sets, 0:9, extended = FALSE), names(full)[1:23])
})

test_that("real human sequences score as the scorer scores them", {
  # 242 people's 100 digits from 1 to 9 (../shared/data/human-2015, when the checkout has it),
  # in long format with the rows shuffled: ordered by trial within each participant, scored
  # here and by the scorer from response files.
  data <- Sys.getenv("SEQUORA_HUMAN_DATA")
  scorer <- Sys.getenv("SEQUORA_SCORE")
  skip_if(!nzchar(data) || !file.exists(data), "the real sequences are not here")
  skip_if(!nzchar(scorer) || !file.exists(scorer), "no scorer to compare with")
  responses <- utils::read.csv(data)
  set.seed(1)
  shuffled <- responses[sample.int(nrow(responses)), ]
  ordered <- responses[order(responses$participant, responses$trial), ]
  sets <- split(ordered$response, ordered$participant)
  folder <- tempfile()
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  files <- file.path(folder, paste0(names(sets), ".txt"))
  for (i in seq_along(sets)) writeLines(paste(sets[[i]], collapse = "\t"), files[i])
  run <- function(format) {
    system2(scorer, c("--range", "1", "9", "--extended", "--format", format, shQuote(files)),
            stdout = TRUE)
  }
  lines <- run("json")
  csv <- utils::read.csv(text = run("csv"), colClasses = "character", check.names = FALSE,
                         na.strings = character())
  scores <- rng_scores(shuffled, 1:9, response = "response", id = "participant",
                       order = "trial")
  expect_identical(nrow(scores), 242L)
  scores <- scores[base::order(scores$participant), ]
  rownames(scores) <- NULL
  expect_identical(as.character(scores$participant), names(sets))
  names(scores)[1] <- "id"
  expect_scorer_values(scores, lines, csv)
})

test_that("long format with shuffled rows gives the sequences of each id in trial order", {
  sets <- rng_random(60, 1:9, 4, seed = 3)
  long <- data.frame(who = factor(rep(c("b", "a", "d", "c"), each = 60), levels = c("d", "c", "b", "a")),
                     trial = rep(1:60, 4), response = unlist(sets))
  set.seed(2)
  shuffled <- long[sample.int(nrow(long)), ]
  scores <- rng_scores(shuffled, 1:9, response = "response", id = "who", order = "trial")
  # The ids in the order they first appear in the rows, with their name and type.
  first <- unique(shuffled$who)
  expect_identical(scores$who, first)
  expect_identical(names(scores)[1:3], c("who", "N", "k"))
  by_list <- rng_scores(stats::setNames(sets, c("b", "a", "d", "c"))[as.character(first)], 1:9)
  expect_identical(unname(as.list(scores[, -1])), unname(as.list(by_list[, -1])))
  # Without an id every row is one sequence; without order the rows' order counts.
  one <- rng_scores(long[long$who == "a", ], 1:9, response = "response")
  expect_identical(unname(as.list(one[, -1])), unname(as.list(rng_scores(sets[[2]], 1:9)[, -1])))
  expect_error(rng_scores(long, 1:9), "name its column of responses with 'response'")
  expect_error(rng_scores(long, 1:9, response = "answer"), "'answer' is not a column of 'x'")
})

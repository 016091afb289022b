# Seeded sets are the scorer's --random sets: scored, they give its lines, bit for bit.

test_that("rng_random with a seed draws the scorer's sets", {
  sets <- rng_random(60, 0:9, iterations = 40, seed = 20261220)
  expect_length(sets, 40L)
  expect_true(all(lengths(sets) == 60L))
  expect_type(sets[[1]], "integer")
  scores <- rng_scores(sets, 0:9)
  lines <- read_jsonl("random")
  csv <- read_expected_csv("random.csv")
  expect_scorer_values(scores, lines, csv)

  # A seed as digits, beyond the doubles' whole numbers, and the clock.
  expect_identical(rng_random(60, 0:9, 40, seed = "20261220"), sets)
  big <- rng_random(5, letters, 2, seed = "18446744073709551615")
  expect_true(all(unlist(big) %in% letters))
  expect_false(identical(rng_random(60, 0:9, 1, seed = 1), rng_random(60, 0:9, 1, seed = 2)))
  expect_length(rng_random(10, c("a", "b"), 3), 3L)
})

test_that("results lines read back as the scorer's CSV fields", {
  results <- read_results_file(expected("random-lines.txt"), 0:9)
  csv <- read_expected_csv("random.csv")
  expect_s3_class(results, "sequora_results")
  expect_identical(names(results), names(csv)[2:71])
  for (column in names(results))
    expect_identical(sequora:::double_text(results[[column]]), shortest_cell(csv[[column]]),
                     label = column)
})

test_that("a torn last line and lines of other alternatives are dropped with one warning", {
  file <- tempfile(fileext = ".txt")
  on.exit(unlink(file))
  lines <- readBin(expected("random-lines.txt"), "raw", 1e6)
  writeBin(c(lines, charToRaw("not a results line\r\n"), lines[1:200]), file)
  expect_warning(results <- read_results_file(file, 0:9),
                 "skipped 2 lines that are not results lines of 10 alternatives")
  expect_identical(nrow(results), 40L)
  expect_warning(none <- read_results_file(file, letters), "skipped 42 lines")
  expect_identical(nrow(none), 0L)
  expect_error(read_results_file(file.path(tempdir(), "none.txt"), 0:9),
               "Cannot open '.*none.txt': No such file or directory")
})

test_that("read_results_file warns about a field that is no number", {
  lines <- readLines(expected("baseline-lines.txt"))
  fields <- strsplit(lines[2], "\t", fixed = TRUE)[[1L]]
  fields[3] <- "x.y"
  lines[2] <- paste0(paste(fields, collapse = "\t"), "\t")
  file <- tempfile()
  on.exit(unlink(file))
  writeBin(charToRaw(paste0(paste(lines, collapse = "\r\n"), "\r\n")), file)
  expect_warning(results <- read_results_file(file, 0:9),
                 "1 field is no number and was read as missing, field 3 (RNG) of line 2",
                 fixed = TRUE)
  expect_true(is.na(results$RNG[2]))
})

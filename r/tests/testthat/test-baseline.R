# Percentile ranks and z-scores are those of --baseline, from the baseline's file or from the
# same sets scored in R.

test_that("rng_baseline gives the scorer's --baseline columns", {
  csv <- read_expected_csv("baseline.csv")
  alternatives <- read_response_file(expected("sets", "digits.alternatives.txt"))
  sets <- lapply(expected("sets", csv$file), read_response_file)
  scores <- rng_scores(stats::setNames(sets, csv$file), alternatives, extended = FALSE)

  from_file <- rng_baseline(scores, expected("baseline-lines.txt"))
  in_memory <- rng_baseline(scores, rng_scores(rng_random(100, 0:9, 300, seed = 7), 0:9))
  from_results <- rng_baseline(scores, read_results_file(expected("baseline-lines.txt"), 0:9))
  expect_identical(in_memory, from_file)
  expect_identical(from_results, from_file)
  expect_identical(from_file$id, csv$file)
  columns <- names(csv)[grepl("_(pct|z)$", names(csv))]
  expect_length(columns, 37L)  # Overall_pct, then each score's percentile and z
  expect_identical(names(from_file), c("id", "N", "k", "BaselineCount", columns))
  expect_identical(as.character(from_file$BaselineCount), csv$BaselineCount)
  for (column in columns) {
    texts <- ifelse(is.na(from_file[[column]]), "", sequora:::double_text(from_file[[column]]))
    expect_identical(texts, csv[[column]], label = column)
  }

  # Results lines compared with themselves: the values as the lines hold them.
  lines <- read_results_file(expected("baseline-lines.txt"), 0:9)
  self <- rng_baseline(lines[1:3, ], lines)
  expect_identical(self$BaselineCount, rep(300L, 3))
})

test_that("a set without baseline lines of its N and k is NA with the program's words", {
  baseline <- rng_scores(rng_random(30, 1:9, 20, seed = 3), 1:9, extended = FALSE)
  scores <- rng_scores(list(a = rep(1:9, 4), b = rep_len(1:9, 30)), 1:9)
  expect_warning(compared <- rng_baseline(scores, baseline),
                 "no baseline line with N = 36 and k = 9 in the baseline")
  expect_identical(compared$BaselineCount, c(0L, 20L))
  expect_true(all(is.na(unlist(compared[1, -(1:4)]))))
  expect_false(anyNA(compared$RNG_pct[2]))
  expect_error(rng_baseline(scores[, c("id", "N", "k", "R")], baseline), "lacks the columns")
})

test_that("rng_baseline keeps every column of the scores that is no score", {
  long <- data.frame(participant = rep(c("p1", "p2"), each = 100),
                     group = rep(c("control", "load"), each = 100),
                     response = unlist(rng_random(100, 0:9, 2, seed = 8)))
  scores <- rng_scores(long, 0:9, response = "response", id = "participant")
  scores$group <- c("control", "load")
  compared <- rng_baseline(scores, rng_scores(rng_random(100, 0:9, 200, seed = 7), 0:9))
  expect_identical(names(compared)[1:5], c("participant", "group", "N", "k", "BaselineCount"))
  expect_identical(compared$group, c("control", "load"))
})

test_that("a coupon never completed is missing, and ranks above every completed one", {
  # Six responses of ten alternatives never collect them all.
  short <- rng_scores(list(a = c(1, 2, 3, 1, 2, 3), b = rep_len(0:9, 40)), 0:9)
  expect_identical(short$CouponComplete, c(FALSE, TRUE))
  expect_true(is.na(short$Coupon[1]) && !is.na(short$Coupon[2]))
  baseline <- rng_scores(rng_random(6, 0:9, 200, seed = 2), 0:9, extended = FALSE)
  compared <- rng_baseline(short[1, ], baseline)
  # Every pseudo-random set of six also failed to complete: all tie.
  expect_identical(compared$Coupon_pct, 50)
  expect_true(is.na(compared$Coupon_z))
})

test_that("a baseline set whose score is no finite number is left out with a warning", {
  baseline <- rng_scores(rng_random(100, 0:9, 50, seed = 7), 0:9, extended = FALSE)
  baseline$RNG[3] <- Inf
  baseline$R[5] <- NA
  scores <- rng_scores(rng_random(100, 0:9, 1, seed = 9), 0:9, extended = FALSE)
  expect_warning(compared <- rng_baseline(scores, baseline),
                 "2 sets with a score that is no finite number were left out, the first its row 3",
                 fixed = TRUE)
  expect_identical(compared$BaselineCount, 48L)
})

test_that("rng_random_baseline is the scored random sets, and compares the extended indices", {
  drawn <- rng_random_baseline(c(30, 100), 0:9, 150, seed = 3, workers = 3)
  expected <- rbind(rng_scores(rng_random(30, 0:9, 150, seed = 3), 0:9),
                    rng_scores(rng_random(100, 0:9, 150, seed = 3), 0:9))
  expected$id <- seq_len(300)
  expect_identical(drawn, expected)
  expect_identical(rng_random_baseline(c(30, 100), 0:9, 150, seed = 3, workers = 1), drawn)

  # The scores compare as with the scorer's lines of the same seed; the extended rows besides.
  scores <- rng_scores(rng_random(100, 0:9, 4, seed = 9), 0:9)
  from_file <- rng_baseline(scores, expected("baseline-lines.txt"))
  baseline <- rng_random_baseline(100, 0:9, 300, seed = 7)
  compared <- rng_baseline(scores, baseline)
  expect_identical(compared[names(from_file)], from_file)
  extended <- setdiff(names(compared), names(from_file))
  expect_length(extended, 28L)
  expect_identical(extended[1:2], c("DigramRepetitions_pct", "DigramRepetitions_z"))
  expect_false(anyNA(compared[extended]))  # N = 100 = k x k: every index has a value
  expect_identical(names(rng_baseline(scores, rng_random_baseline(100, 0:9, 300, seed = 7,
                                                                  extended = FALSE))),
                   names(from_file))
  baseline$ClusterRatio[5] <- Inf
  expect_warning(left <- rng_baseline(scores, baseline),
                 "1 set with a score that is no finite number was left out, its row 5",
                 fixed = TRUE)
  expect_identical(left$BaselineCount, rep(299L, 4))
})

test_that("rng_random_baseline takes the doors' limits and shows its progress", {
  expect_error(rng_random_baseline(0, 0:9, 10), "The sample size must be a whole number")
  expect_error(rng_random_baseline(10, 0:9, 2^31),
               "The number of sets must be a whole number from 1 to 2147483647")
  output <- capture.output(drawn <- rng_random_baseline(5, 0:9, 300, seed = 1, progress = TRUE))
  expect_match(paste(output, collapse = ""), "100%")
  expect_identical(capture.output(drawn <- rng_random_baseline(5, 0:9, 300, seed = 1)), character())
})

test_that("Ctrl+C ends a long call within half a second, with no thread left", {
  skip_on_os("windows")
  rscript <- file.path(R.home("bin"), "Rscript")
  calls <- c(
    random_baseline = "rng_random_baseline(1000, 0:9, 2147483647, seed = 1, workers = 2)",
    random_sets = "rng_random(1000, 0:9, 2147483647, seed = 1)",
    scores = "rng_scores(rep(list(rep(0:9, 100)), 1e6), 0:9)"
  )
  for (name in names(calls)) {
    script <- tempfile(fileext = ".R")
    # The child finds the package where this session found it (R CMD check's library, or any).
    writeLines(c(
      sprintf(".libPaths(c(%s))", paste(sprintf("'%s'", .libPaths()), collapse = ", ")),
      "library(sequora)",
      "threads <- length(list.files('/proc/self/task'))",
      "cat('started\\n')",
      sprintf("r <- tryCatch({%s; 'finished'}, interrupt = function(e) 'interrupted')", calls[[name]]),
      "cat(r, length(list.files('/proc/self/task')) - threads, '\\n')"
    ), script)
    # Started in the background, interrupted a second after it began, timed to the handler's
    # line (what R does after it, freeing and quitting, is no part of the call's reaction).
    shell <- sprintf(paste(
      "'%s' --vanilla '%s' > '%s.out' 2>&1 & pid=$!;",
      "while ! grep -q started '%s.out' 2>/dev/null && kill -0 $pid 2>/dev/null; do sleep 0.05; done;",
      "sleep 1;",
      "sent=$(date +%%s%%N); kill -INT $pid;",
      "while ! grep -qE 'interrupted|finished' '%s.out' && kill -0 $pid 2>/dev/null; do sleep 0.01; done;",
      "echo $(( ($(date +%%s%%N) - sent) / 1000000 )); wait $pid"),
      rscript, script, script, script, script)
    waited <- as.numeric(system2("bash", c("-c", shQuote(shell)), stdout = TRUE))
    out <- readLines(paste0(script, ".out"))
    expect_identical(trimws(out[[length(out)]]), "interrupted 0", label = name)
    message(sprintf("%s: ended %.0f ms after Ctrl+C", name, waited))
    expect_lt(waited, 500, label = name)
  }
})

test_that("rng_scores and rng_baseline work inside dplyr's groups", {
  skip_if_not_installed("dplyr")
  long <- data.frame(condition = rep(c("control", "load"), each = 300),
                     participant = rep(c("p1", "p2", "p3", "p4", "p5", "p6"), each = 100),
                     trial = rep(100:1, 6),
                     response = unlist(rng_random(100, 0:9, 6, seed = 9)))
  grouped <- dplyr::group_modify(dplyr::group_by(long, condition), function(rows, key)
    rng_scores(rows, 0:9, response = "response", id = "participant", order = "trial"))
  direct <- rng_scores(long, 0:9, response = "response", id = "participant", order = "trial")
  expect_identical(grouped$condition, rep(c("control", "load"), each = 3))
  expect_identical(grouped$participant, direct$participant)
  expect_identical(grouped$RNG, direct$RNG)
  baseline <- rng_random_baseline(100, 0:9, 200, seed = 3)
  compared <- rng_baseline(grouped, baseline)
  expect_identical(names(compared)[1:3], c("condition", "participant", "N"))
  expect_identical(compared$RNG_pct, rng_baseline(direct, baseline)$RNG_pct)
})

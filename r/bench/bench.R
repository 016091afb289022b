# The package's speed against the scorer's: 100 sequences of N = 1000 over k = 10 scored in one
# call, in this R process, and the same 100 sets as files scored by sequora-score. Not a test:
# run it by hand on a quiet machine, with the package installed.
#
#   Rscript r/bench/bench.R [SCORER] [LIBRARY]
#
# SCORER defaults to build/release/cli/sequora-score; LIBRARY is where the package is installed
# (default: R's library path). Each figure is the median of several rounds.

args <- commandArgs(trailingOnly = TRUE)
scorer <- if (length(args) >= 1L) args[[1L]] else "build/release/cli/sequora-score"
library(sequora, lib.loc = if (length(args) >= 2L) args[[2L]] else NULL)
stopifnot(file.exists(scorer))

sets <- rng_random(1000, 0:9, iterations = 100, seed = 1)
texts <- lapply(sets, as.character)
rounds <- 21L

median_seconds <- function(expr) {
  expr <- substitute(expr)
  frame <- parent.frame()
  eval(expr, frame)  # once to warm up
  times <- vapply(seq_len(rounds), function(i) {
    start <- proc.time()[["elapsed"]]
    eval(expr, frame)
    proc.time()[["elapsed"]] - start
  }, numeric(1))
  stats::median(times)
}

# Finer than proc.time(): a round of `repeat_count` calls, timed as a whole.
per_call <- function(expr, repeat_count = 20L, round_count = rounds) {
  expr <- substitute(expr)
  frame <- parent.frame()
  eval(expr, frame)
  times <- vapply(seq_len(round_count), function(i) {
    start <- proc.time()[["elapsed"]]
    for (j in seq_len(repeat_count)) eval(expr, frame)
    proc.time()[["elapsed"]] - start
  }, numeric(1))
  stats::median(times) / repeat_count
}

folder <- tempfile("sequora-bench")
dir.create(folder)
files <- file.path(folder, sprintf("set%03d.txt", seq_along(sets)))
for (i in seq_along(sets)) writeLines(paste(sets[[i]], collapse = "\t"), files[[i]])
# The scorer is given the 100 files ten times over, so that its start is a small part of the
# time and the clock's resolution a smaller one.
repeated <- rep(files, 10L)

scorer_run <- function(extended, which = repeated) {
  arguments <- c("--range", "0", "9", "--format", "csv", if (extended) "--extended",
                 shQuote(which))
  median_seconds(system2(scorer, arguments, stdout = FALSE))
}

us <- function(seconds) seconds * 1e6 / length(sets)

classic <- per_call(rng_scores(sets, 0:9, extended = FALSE))
extended <- per_call(rng_scores(sets, 0:9, extended = TRUE, regularity = FALSE))
# The regularity index is quadratic in N (milliseconds a sequence): fewer rounds.
regularity <- per_call(rng_scores(sets, 0:9, extended = TRUE), 1L, 5L)
classic_texts <- per_call(rng_scores(texts, as.character(0:9), extended = FALSE))

# The scorer's cost per set: its run over the 1000 files divided by 1000, and its own cost, that
# run less its run over one file (starting the process and reading the alternatives), over 999.
scorer_classic <- scorer_run(FALSE)
scorer_extended <- scorer_run(TRUE)
scorer_one_classic <- scorer_run(FALSE, files[[1L]])
scorer_one_extended <- scorer_run(TRUE, files[[1L]])
own <- function(all, one) (all - one) * 1e6 / (length(repeated) - 1L)
per_set <- function(seconds) seconds * 1e6 / length(repeated)

cat(sprintf("%d sequences of N = 1000 over k = 10, one call (median of %d rounds)\n",
            length(sets), rounds))
row <- function(label, package_us, scorer_us, scorer_own_us) {
  cat(sprintf("  %-34s %7.1f us/seq   scorer %7.1f us/set (own %6.1f)   ratio %4.2f (own %4.2f)\n",
              label, package_us, scorer_us, scorer_own_us, package_us / scorer_us,
              package_us / scorer_own_us))
}
row("classic scores, numbers", us(classic), per_set(scorer_classic),
    own(scorer_classic, scorer_one_classic))
row("classic + extended (all), numbers", us(regularity), per_set(scorer_extended),
    own(scorer_extended, scorer_one_extended))
row("classic scores, texts", us(classic_texts), per_set(scorer_classic),
    own(scorer_classic, scorer_one_classic))
cat(sprintf("  classic + extended without RegularityIndex: %.1f us/seq (extended alone %.1f)\n",
            us(extended), us(extended - classic)))
unlink(folder, recursive = TRUE)

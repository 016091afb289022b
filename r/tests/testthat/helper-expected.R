# The scorer's output for the tests, written by scripts/build-r-package.sh with the
# sequora-score of the same sources: JSON lines and CSV, each with the extended indices.

expected <- function(...) testthat::test_path("expected", ...)

read_jsonl <- function(name) readLines(expected(paste0(name, ".jsonl")), warn = FALSE)

read_expected_csv <- function(name) {
  utils::read.csv(expected(name), colClasses = "character", check.names = FALSE,
                  na.strings = character())
}

# The text of a member "key":value of each JSON line (a number or null).
json_scalar <- function(lines, key) {
  pattern <- sprintf('"%s":(-?[0-9][^,}]*|null)', key)
  found <- regmatches(lines, regexpr(pattern, lines))
  stopifnot(length(found) == length(lines))
  sub('^"[^"]*":', "", found)
}

# The items of a member "key":[a,b,...] of each JSON line, as texts.
json_array <- function(lines, key) {
  found <- regmatches(lines, regexpr(sprintf('"%s":\\[[^]]*\\]', key), lines))
  stopifnot(length(found) == length(lines))
  items <- sub("\\]$", "", sub('^"[^"]*":\\[', "", found))
  lapply(strsplit(items, ",", fixed = TRUE), function(x) x[nzchar(x)])
}

# The rows [a,b,c] of an array of arrays, as a matrix of texts per line.
json_rows <- function(lines, key, width) {
  found <- regmatches(lines, regexpr(sprintf('"%s":\\[(\\[[^]]*\\],?)*\\]', key), lines))
  stopifnot(length(found) == length(lines))
  lapply(found, function(member) {
    member <- sub('^"[^"]*":', "", member)
    numbers <- regmatches(member, gregexpr("-?[0-9]+", member))[[1L]]
    matrix(as.integer(numbers), ncol = width, byrow = TRUE)
  })
}

# The JSON keys of the single scores stored as floats, by column name.
float_keys <- c(R = "Redundancy", RNG = "RngIndex", NSQ = "NullScoreQuotient",
                RNG2 = "Rng2Index", TPI = "TurningPointIndex", Runs = "RunsScore",
                Coupon = "CouponScore", AdjacencyAscending = "AdjacencyAscending",
                AdjacencyDescending = "AdjacencyDescending",
                RepetitionGapMean = "RepetitionGapMean",
                RepetitionGapMedian = "RepetitionGapMedian")
extended_scalars <- c("DigramRepetitions", "Repetitions", "Series", "ClusterRatio",
                      "FrequencyVariance", "PokerScore", "MaxAutocorrelation",
                      "RegularityIndex")

# A stored value as the results line writes it with `decimals` places: rounded half away from
# zero (|x| 10^d is exact for a float widened to double), a minus sign kept for negatives.
line_pattern <- function(x, decimals) {
  one <- function(x, decimals) {
    whole <- trunc(abs(x) * 10^decimals + 0.5)
    digits <- formatC(whole, format = "f", digits = 0, width = decimals + 1L, flag = "0")
    if (decimals > 0L) {
      cut <- nchar(digits) - decimals
      digits <- paste0(substr(digits, 1L, cut), ".", substring(digits, cut + 1L))
    }
    if (x < 0) paste0("-", digits) else digits
  }
  mapply(one, x, decimals, USE.NAMES = FALSE)
}

# A cell's number in the shortest text that reads back as the same double: "0.0870" -> "0.087".
shortest_cell <- function(cells) {
  cells <- ifelse(grepl(".", cells, fixed = TRUE), sub("0+$", "", cells), cells)
  sub("\\.$", "", cells)
}

decimals_of <- function(cells) {
  point <- regexpr(".", cells, fixed = TRUE)
  ifelse(point < 0, 0L, nchar(cells) - point)
}

# Every column of `scores` against the scorer's JSON lines and CSV rows of the same sets:
# floats and doubles by their shortest texts, cells by the line's rounding. Gives the number of
# values compared.
expect_scorer_values <- function(scores, lines, csv) {
  compared <- 0L
  same <- function(actual, wanted, what) {
    testthat::expect_identical(actual, wanted, label = what)
    compared <<- compared + length(wanted)
  }
  same(as.character(scores$N), json_scalar(lines, "ResponseCount"), "N")
  same(as.character(scores$k), json_scalar(lines, "AlternativeCount"), "k")
  # A coupon never completed: 0 in the JSON, missing with its flag in the table.
  complete <- json_scalar(lines, "CouponScore") != "0"
  same(scores$CouponComplete, complete, "CouponComplete")
  same(is.na(scores$Coupon), !complete, "Coupon missing")
  scores$Coupon[!complete] <- 0
  for (column in names(float_keys))
    same(sequora:::float_text(scores[[column]]), json_scalar(lines, float_keys[[column]]), column)
  phi <- json_array(lines, "PhiIndex")
  for (order in 2:7)
    same(sequora:::float_text(scores[[paste0("Phi", order)]]),
         vapply(phi, `[`, "", order - 1L), paste0("Phi", order))
  modes <- json_array(lines, "RepetitionGapModes")
  first_mode <- vapply(modes, function(m) if (length(m)) m[[1L]] else "0", "")
  same(sequora:::float_text(abs(scores$RepetitionGapMode)), first_mode, "RepetitionGapMode")
  same(scores$RepetitionGapMode < 0, lengths(modes) > 1L, "RepetitionGapMode shared")

  # Every single score cell of the CSV is the column's value rounded as the line rounds it.
  for (column in c(names(float_keys), "AdjacencyCombined", paste0("Phi", 2:7))) {
    cells <- csv[[column]]
    same(line_pattern(scores[[column]], decimals_of(cells)), cells, paste(column, "in CSV"))
  }
  same(as.numeric(csv$RepetitionGapMode), scores$RepetitionGapMode, "RepetitionGapMode in CSV")

  if ("DigramRepetitions" %in% names(scores)) {
    none <- function(x) ifelse(is.na(x), "null", sequora:::double_text(x))
    for (column in extended_scalars)
      same(none(scores[[column]]), json_scalar(lines, column), column)
    for (family in c("Autocorrelation", "BlockEntropy")) {
      values <- json_array(lines, family)
      for (lag in 1:3) {
        column <- paste0(family, lag)
        same(none(scores[[column]]), vapply(values, `[`, "", lag), column)
      }
    }
  }
  compared
}

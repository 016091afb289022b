# Response set files are read as the program's Open command reads them.

test_that("a response file gives the program's items and messages", {
  file <- tempfile()
  on.exit(unlink(file))
  writeBin(charToRaw("3, 7\t1\r\n9 x\u00e4y\n"), file)
  expect_identical(read_response_file(file), c("3", "7", "1", "9", "x", "y"))

  writeBin(raw(), file)
  expect_error(read_response_file(file), paste0("'", file, "' is empty"), fixed = TRUE)
  missing <- file.path(tempdir(), "no-such-file")
  expect_error(read_response_file(missing),
               paste0("Cannot open '", missing, "': No such file or directory"), fixed = TRUE)

  writeLines(paste(rep("5", 1005), collapse = " "), file)
  expect_warning(items <- read_response_file(file),
                 "More than 1000 items: only the first 1000 were read", fixed = TRUE)
  expect_length(items, 1000L)
})

library(testthat)
library(sequora)

test_check("sequora")

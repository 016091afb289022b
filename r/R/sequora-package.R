#' @keywords internal
#' @useDynLib sequora, .registration = TRUE, .fixes = ""
"_PACKAGE"

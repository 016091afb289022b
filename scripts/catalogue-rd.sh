#!/usr/bin/env bash
# scripts/catalogue-rd.sh SCORER > sequora-scores.Rd
# The R help page of the scores, made from the engine's score catalogue as `SCORER --catalogue`
# prints it, so that the page and the engine never tell two stories.
set -euo pipefail
"$1" --catalogue | awk -F'\t' '
  function rd(text) {  # Rd escapes: backslash, braces, percent
    gsub(/\\/, "\\\\", text); gsub(/[{]/, "\\{", text); gsub(/[}]/, "\\}", text)
    gsub(/%/, "\\%", text)
    return text
  }
  NR == 1 {
    print "% Made by scripts/catalogue-rd.sh from the engine'"'"'s score catalogue: do not edit."
    print "\\name{sequora-scores}"
    print "\\alias{sequora-scores}"
    print "\\title{The scores of rng_scores() and what they mean}"
    print "\\description{"
    print "The columns of \\code{\\link{rng_scores}()} after its \\code{id}, in their order, as the"
    print "engine'"'"'s score catalogue describes them (\\code{\\link{score_catalogue}()} gives the same"
    print "as a data.frame). \\emph{Less random} is the direction in which a sequence less random"
    print "than chance moves the score; compare a participant with pseudo-random sets of the same N"
    print "and k (\\code{\\link{rng_random}()}, \\code{\\link{rng_baseline}()}) rather than with fixed"
    print "values, as most scores depend on N and k."
    print "}"
    print "\\section{Columns}{"
    print "\\describe{"
    next
  }
  {
    text = rd($7) ": " rd($8) "."
    if ($6 != "") text = text " Less random: " rd($6) "."
    if ($9 != "") text = text " Chance: " rd($9) "."
    if ($11 != "") text = text " Range: " rd($11) "."
    if ($10 != "") text = text " Defined by: " rd($10)
    printf "\\item{\\code{%s}}{%s}\n", $1, text
  }
  END { print "}"; print "}" }'

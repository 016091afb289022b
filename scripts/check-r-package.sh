#!/usr/bin/env bash
# scripts/check-r-package.sh [TARBALL]
# Runs `R CMD check --as-cran` on the R package's tarball (default: the one build-r-package.sh
# wrote) without the checks that need the network, and runs its tests as part of it. Fails on
# an ERROR or a WARNING; prints the check's summary and its NOTEs.
#   _R_CHECK_CRAN_INCOMING_REMOTE_=false  no look-up of CRAN's package lists
#   --no-manual                           no PDF manual when there is no LaTeX
#   _R_SHLIB_STRIP_=true                  the library installed without its debugging
#                                         information (strip --strip-debug, as `R CMD INSTALL
#                                         --strip` does but keeping the symbols that the check
#                                         of native routines reads): R's own -g makes 8 MB of it
set -euo pipefail
cd "$(dirname "$0")/.."
tarball=${1:-$(ls build/r/sequora_*.tar.gz | tail -1)}
tarball=$(cd "$(dirname "$tarball")" && pwd)/$(basename "$tarball")
manual=()
command -v pdflatex >/dev/null || manual=(--no-manual)
# The package's tests compare it with the scorer on the real sequences of ../shared, when the
# checkout has them: they read them from there, and nothing of them goes into the package.
human=$PWD/../shared/data/human-2015/responses.csv
scorer=${SEQUORA_SCORE:-$PWD/build/core-only/cli/sequora-score}
[ -f "$human" ] && export SEQUORA_HUMAN_DATA=$human
[ -x "$scorer" ] && export SEQUORA_SCORE=$scorer
source scripts/r-compiler.sh
cd "$(dirname "$tarball")"
status=0
_R_CHECK_CRAN_INCOMING_REMOTE_=false _R_SHLIB_STRIP_=true R_STRIP_SHARED_LIB="strip --strip-debug" \
  MAKEFLAGS="-j${SEQUORA_JOBS:-6}" \
  R CMD check --as-cran "${manual[@]}" "$(basename "$tarball")" > check.log 2>&1 || status=$?
grep -E -A4 '\.\.\. (NOTE|WARNING|ERROR)' check.log || true
# The tests' own count, as testthat gives it ([ FAIL 0 | WARN 0 | SKIP 1 | PASS 345 ]).
cat sequora.Rcheck/tests/testthat.Rout* 2>/dev/null | grep -E '^\[ FAIL [0-9]+ ' | tail -1 || true
summary=$(grep -E '^Status: ' check.log || echo "Status: no summary")
echo "R CMD check: $summary"
if [ "$status" -ne 0 ] || grep -qE '(WARNING|ERROR)' <<<"$summary"; then
  echo "R CMD check failed: see $(pwd)/check.log and sequora.Rcheck/" >&2
  tail -40 check.log >&2
  exit 1
fi

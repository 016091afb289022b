#!/usr/bin/env bash
# scripts/build-r-package.sh [SCORER]
# Assembles the R source package `sequora` from r/ and the engine's own sources and writes
# build/r/sequora_VERSION.tar.gz (VERSION: the project's, from CMakeLists.txt). The engine is
# never kept in r/: its folders are copied into the package's src/ here, and its object list is
# made from the engine's part of engine-sources.txt, the list CMake and the Python build read
# (for each system the files that are for it). The expected values of the package's tests are written by the scorer SCORER
# (default: build/core-only/cli/sequora-score, built first when missing), so that the tests
# compare the package with the scorer of the same sources.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
root=$PWD
scorer=${1:-build/core-only/cli/sequora-score}
if [ ! -x "$scorer" ]; then
  echo "Building the scorer (build/core-only) ..." >&2
  log=$( (cmake --preset core-only &&
    cmake --build --preset core-only --target sequora-score -j "${SEQUORA_JOBS:-6}") 2>&1) ||
    { echo "$log" >&2; echo "build-r-package.sh: building the scorer failed" >&2; exit 1; }
fi
scorer=$(cd "$(dirname "$scorer")" && pwd)/$(basename "$scorer")

version=$(sed -n 's/^project(Sequora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
out=build/r
stage=$out/stage/sequora
rm -rf "$out/stage" "$out"/sequora_*.tar.gz
mkdir -p "$stage"
cp -R r/. "$stage/"
rm -rf "$stage/bench"
sed -i "s/^Version: .*/Version: $version/" "$stage/DESCRIPTION"

# The engine's part of the source list: "FILE [SYSTEM]" lines of its [engine] section.
engine_sources() {  # engine_sources SYSTEM : the files for SYSTEM (posix or windows)
  awk -v want="$1" '
    /^\[/ { part = $0; next }
    part == "[engine]" && NF && $1 !~ /^#/ && (NF == 1 || $2 == want) { print $1 }' \
    engine-sources.txt
}
# The folders of the listed files, whole (their headers too).
for folder in $( (engine_sources posix; engine_sources windows) | cut -d/ -f1 | sort -u); do
  cp -R "$folder" "$stage/src/"
  find "$stage/src/$folder" -name CMakeLists.txt -delete
done

# Object lists: the R door's and the engine's for the system.
objects() {  # objects SYSTEM
  local list="sequora.o" source
  for source in $(engine_sources "$1"); do
    list+=" ${source%.cpp}.o"
  done
  echo "$list"
}
# Every engine file with its own rule, for the flag that keeps multiply and add apart (as the
# CMake build compiles the whole engine).
engine_rules() {  # engine_rules SYSTEM
  local source
  for source in $(engine_sources "$1"); do
    printf '%s: %s\n\t$(CXX) $(ALL_CPPFLAGS) $(ALL_CXXFLAGS) @FP_CONTRACT@ -c %s -o %s\n' \
      "${source%.cpp}.o" "$source" "$source" "${source%.cpp}.o"
  done
}
write_makevars() {  # write_makevars TEMPLATE OUTPUT SYSTEM
  OBJECTS=$(objects "$3") RULES=$(engine_rules "$3") awk '
    { gsub(/@OBJECTS@/, ENVIRON["OBJECTS"]) }
    /@ENGINE_RULES@/ { print ENVIRON["RULES"]; next }
    { print }' "$1" > "$2"
}
write_makevars r/src/Makevars.in "$stage/src/Makevars.in" posix
write_makevars r/src/Makevars.in "$stage/src/Makevars.win.in" windows

# The help page of the scores, from the engine's score catalogue.
scripts/catalogue-rd.sh "$scorer" > "$stage/man/sequora-scores.Rd"

# The door-case table that every door's tests run.
cp tests/data/door-cases.tsv tests/data/door-baseline.txt tests/data/door-baseline-edited.txt "$stage/tests/testthat/"

# Example files for the help pages' examples.
mkdir -p "$stage/inst/extdata"
cp examples/*.txt "$stage/inst/extdata/"
"$scorer" --alternatives examples/digits.alternatives.txt examples/digits.set*.txt \
  > "$stage/inst/extdata/digits.results.txt"

# The scorer's values for the tests: the examples, the peer sequences, a seeded run and its
# baseline comparison.
expected=$root/$stage/tests/testthat/expected
mkdir -p "$expected/sets"
cp examples/*.txt "$expected/sets/"
score_all() {  # score_all NAME ARGS... : JSON and CSV with the extended indices
  local name=$1
  shift
  "$scorer" "$@" --format json --extended > "$expected/$name.jsonl"
  "$scorer" "$@" --format csv --extended > "$expected/$name.csv"
}
(
  cd "$expected/sets"
  score_all digits --alternatives digits.alternatives.txt digits.set1.txt digits.set2.txt
  score_all letters --alternatives letters.alternatives.txt letters.set1.txt
)
peer=$root/r/tests/testthat/peer-extended-indices.tsv
for k in $(awk -F'\t' '!/^#/ && $1 != "name" { print $2 }' "$peer" | sort -un); do
  files=()
  while IFS=$'\t' read -r name rowk codes _; do
    [ "$rowk" = "$k" ] || continue
    echo "$codes" > "$expected/sets/$name.txt"
    files+=("$name.txt")
  done < <(awk -F'\t' '!/^#/ && $1 != "name"' "$peer")
  (cd "$expected/sets" && score_all "peer-k$k" --range 1 "$k" "${files[@]}")
done
random=(--range 0 9 --random 60 --iterations 40 --seed 20261220)
"$scorer" "${random[@]}" > "$expected/random-lines.txt"
(cd "$expected" && score_all random "${random[@]}")
"$scorer" --range 0 9 --random 100 --iterations 300 --seed 7 > "$expected/baseline-lines.txt"
(cd "$expected/sets" && "$scorer" --alternatives digits.alternatives.txt \
  --baseline ../baseline-lines.txt --format csv digits.set1.txt digits.set2.txt \
  > ../baseline.csv)

# R CMD build installs the package to build its vignette.
source scripts/r-compiler.sh
(cd "$out" && MAKEFLAGS="-j${SEQUORA_JOBS:-6}" R CMD build stage/sequora >build.log 2>&1) ||
  { cat "$out/build.log" >&2; exit 1; }
tarball=$out/sequora_$version.tar.gz
echo "$tarball ($(du -k "$tarball" | cut -f1) kB, made in $(($(date +%s) - started)) s)"

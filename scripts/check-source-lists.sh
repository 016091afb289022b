#!/usr/bin/env bash
# scripts/check-source-lists.sh [ROOT]
# Every C++ source file of the project is in a build's list, and every listed file is there:
#   - the engine's folders (core, measures, run, files, generation, api, task): engine-sources.txt,
#     the one list of the CMake, Python, R and WebAssembly builds;
#   - every other folder: a CMakeLists.txt of the file's folder or of a folder above it names the
#     file (its path from there, or its name without .cpp where a loop adds the extension); the
#     Python module's own source is named in python/setup.py, the R door's object in
#     scripts/build-r-package.sh.
# A file in no list would be left out of a build without a word. Prints each such file and
# exits 1. The files are those of the git checkout (or every file, outside a checkout), without
# the build folders.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
list=engine-sources.txt
engine_folders='^(core|measures|run|files|generation|api|task)/'

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files --cached --others --exclude-standard -- '*.cpp')
else
  files=$(find . -name '*.cpp' -not -path './build*' | sed 's|^\./||')
fi
listed=$(awk '/^\[/ || /^#/ || !NF { next } { print $1 }' "$list")
problems=0

# Listed files that do not exist, or are listed twice.
while read -r file; do
  [ -n "$file" ] || continue
  [ -f "$file" ] || { echo "$list names $file, which does not exist"; problems=1; }
done <<<"$listed"
duplicates=$(sort <<<"$listed" | uniq -d)
[ -z "$duplicates" ] || { echo "$list names twice: $duplicates"; problems=1; }

named_in_cmake() {  # named_in_cmake FILE : a CMakeLists.txt at or above its folder names it
  local file=$1 dir rel stem
  dir=$(dirname "$file")
  while :; do
    rel=${file#"$dir/"}
    [ "$dir" = . ] && rel=$file
    stem=$(basename "$rel" .cpp)
    if [ -f "$dir/CMakeLists.txt" ] &&
      { grep -qwF -- "$rel" "$dir/CMakeLists.txt" ||
        { [ "$rel" = "$stem.cpp" ] && grep -qE "(^|[^A-Za-z0-9_.])$stem([^A-Za-z0-9_.]|\\\$\{|$)" \
          "$dir/CMakeLists.txt"; }; }; then
      return 0
    fi
    [ "$dir" = . ] && return 1
    dir=$(dirname "$dir")
  done
}

while read -r file; do
  [ -n "$file" ] || continue
  if [[ $file =~ $engine_folders ]]; then
    grep -qxF -- "$file" <<<"$listed" || { echo "$file is in no list: add it to $list"; problems=1; }
  elif [[ $file == python/* ]]; then
    grep -qF -- "${file#python/}" python/setup.py ||
      { echo "$file is in no list: python/setup.py does not name it"; problems=1; }
  elif [[ $file == r/src/* ]]; then
    grep -qwF -- "$(basename "$file" .cpp).o" scripts/build-r-package.sh ||
      { echo "$file is in no list: scripts/build-r-package.sh does not name its object"; problems=1; }
  elif ! named_in_cmake "$file"; then
    echo "$file is in no list: no CMakeLists.txt at or above its folder names it"
    problems=1
  fi
done <<<"$files"

exit "$problems"

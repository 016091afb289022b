#!/usr/bin/env bash
# tests/scripts/test_check-source-lists.sh CHECK
# The source-list check (scripts/check-source-lists.sh) on a small tree of its own: it passes
# while every file is listed, and fails naming each file in no list and each listed file that
# is not there.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cd "$tree"
mkdir -p core files/platform cli/platform python/src r/src tests/fuzz scripts
printf '[engine]\ncore/A.cpp\nfiles/platform/Posix.cpp posix\n' >engine-sources.txt
printf 'add_library(x Main.cpp platform/P.cpp)\n' >cli/CMakeLists.txt
printf 'foreach(t fuzz_a)\n  add_executable(${t} ${t}.cpp)\nendforeach()\n' >tests/fuzz/CMakeLists.txt
printf '["src/module.cpp"]\n' >python/setup.py
printf 'list="sequora.o"\n' >scripts/build-r-package.sh
touch core/A.cpp files/platform/Posix.cpp cli/Main.cpp cli/platform/P.cpp tests/fuzz/fuzz_a.cpp \
  python/src/module.cpp r/src/sequora.cpp

fail() { echo "test_check-source-lists: $*" >&2; exit 1; }
"$check" "$tree" >out.txt 2>&1 || { cat out.txt >&2; fail "a fully listed tree was refused"; }

touch core/B.cpp cli/Other.cpp cli/platform/Main.cpp tests/fuzz/fuzz_b.cpp python/src/extra.cpp \
  r/src/glue.cpp
printf 'core/Gone.cpp\n' >>engine-sources.txt
if "$check" "$tree" >out.txt 2>&1; then fail "unlisted files were not noticed"; fi
for file in core/B.cpp cli/Other.cpp cli/platform/Main.cpp tests/fuzz/fuzz_b.cpp \
  python/src/extra.cpp r/src/glue.cpp core/Gone.cpp; do
  grep -qF "$file" out.txt || { cat out.txt >&2; fail "$file was not named"; }
done
[ "$(wc -l <out.txt)" = 7 ] || { cat out.txt >&2; fail "listed files were named too"; }
echo "test_check-source-lists: passed"

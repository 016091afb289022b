#!/usr/bin/env bash
# scripts/check-format.sh [ROOT]
# Every C++ file of the project (.cpp and .h of the git checkout, or of the tree outside one, the
# build folders left out) is as clang-format makes it with the project's .clang-format. Prints
# each file that is not, and exits 1; `clang-format -i FILE` formats it.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  files=$(find . \( -name '*.cpp' -o -name '*.h' \) -not -path './build*' | sed 's|^\./||')
fi
# One clang-format for all files: it names each file that differs in its warnings.
list=$(grep -v '^$' <<<"$files" || true)
[ -n "$list" ] || exit 0
differing=$( (tr '\n' '\0' <<<"$list" | xargs -0 clang-format --dry-run -Werror 2>&1 || true) |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
[ -z "$differing" ] && exit 0
sed 's/$/ differs from clang-format/' <<<"$differing"
exit 1

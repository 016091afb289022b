#!/usr/bin/env bash
# scripts/compile-slot.sh COMPILER ARGS...
# The compiler launcher of every build (CMakePresets.json, and test.sh's Python and R builds):
# runs the compiler through ccache. While ./test.sh runs several builds at once it sets
# SEQUORA_COMPILE_SLOTS to a folder of lock files, one per core; a compiler then first takes one
# of them (and keeps it until it ends), so that all the builds together run no more compilers
# than the machine has cores, whichever build they belong to. The first SEQUORA_COMPILE_RESERVED
# slots are kept for the builds that others wait for: while a file busy.* is in the folder (one
# for each such build still compiling), a compiler with SEQUORA_COMPILE_PRIORITY=low leaves them.
if command -v ccache >/dev/null 2>&1; then set -- ccache "$@"; fi
slots=${SEQUORA_COMPILE_SLOTS:-}
[ -n "$slots" ] && [ -d "$slots" ] || exec "$@"
files=()
for ((n = 1; n <= 4096; n++)); do
  [ -e "$slots/slot.$n" ] || break
  files+=("$slots/slot.$n")
done
[ "${#files[@]}" -gt 0 ] || exec "$@"
reserved=${SEQUORA_COMPILE_RESERVED:-0}
if [ "${SEQUORA_COMPILE_PRIORITY:-}" = low ] && [ "$reserved" -gt 0 ] && [ "$reserved" -lt "${#files[@]}" ] &&
  compgen -G "$slots/busy.*" >/dev/null; then
  files=("${files[@]:$reserved}")
fi
count=${#files[@]}
first=$((RANDOM % count))
for ((i = 0; i < count; i++)); do
  exec 9>>"${files[$(((first + i) % count))]}"
  # The lock belongs to the open file, which the compiler inherits: it is given up when the
  # compiler (and everything it started) has ended.
  flock -n 9 && exec "$@"
  exec 9>&-
done
# Every slot is taken: wait for one of them (without spinning; the waiters spread over all).
exec 9>>"${files[$first]}"
flock 9
exec "$@"

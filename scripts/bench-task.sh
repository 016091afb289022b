#!/usr/bin/env bash
# Timing of the paced task's session window on this machine: the error of each beat's
# presentation against its scheduled onset (median, 99th percentile, maximum), the drift of that
# error over the session, and the error of the recorded response times against the true ones,
# with synthetic key events pressed at random moments of each beat and delivered 0 to 15 ms late.
#
#   scripts/bench-task.sh [BEATS] [PACE_MS] [SIGNAL]
#       (default 500 beats at 250 ms, about 2 minutes, with the signal "both": tone and flash;
#       "flash" or "tone" for one of them. Without an audio output device the tone is skipped,
#       as in a session, and the first line says so.)
#
# Builds the release preset's ui_task_timing first. Headless (QT_QPA_PLATFORM=offscreen) unless
# DISPLAY is set, so that it can also be run on a lab machine's own screen.
set -euo pipefail
cd "$(dirname "$0")/.."
beats=${1:-500}
pace=${2:-250}
signal=${3:-both}
cmake --preset release >/dev/null
cmake --build --preset release --target ui_task_timing -j "${SEQUORA_JOBS:-5}" >/dev/null
if [[ -z ${DISPLAY:-} ]]; then export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}; fi
build/release/tests/ui/ui_task_timing "$beats" "$pace" "$signal" 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2)

#!/usr/bin/env bash
# scripts/screenshots.sh [DISPLAY_NUMBER]   (default 99; SETS=n for the comparison's random sets,
# default 100000)
# Takes the user guide's pictures from the real program: starts Sequora on a virtual display,
# works it with keys as a user would (dismiss the splash window, open the digits alternatives
# and a response set from examples/, press Calculate) and writes each window as it is then to
# docs/: main-window.png, alternatives-window.png, results-window.png, and through the Analysis
# menu extended-window.png, compare-dialog.png and comparison-window.png.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
sequora_ensure_packages "${SEQUORA_PACKAGES[@]}" "${SEQUORA_SCREENSHOT_PACKAGES[@]}"
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null

display=:${1:-99}
work=$(mktemp -d /tmp/study.XXXX)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM

# The example files are opened from a short folder name, which the main window shows.
cp examples/digits.alternatives.txt examples/digits.set1.txt "$work"/
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
# The file dialogs keep their history in the configuration folder: a throwaway one.
XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb build/release/app/sequora >"$work/sequora.log" 2>&1 &
pids+=($!)

# The visible window whose whole title matches the pattern $1 (xdotool's own search ignores
# case; the analysis windows' titles end in the set they describe), waited for.
window() {
  local id
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
      [[ "$(xdotool getwindowname "$id")" =~ ^$1$ ]] && echo "$id" && return 0
    done
    sleep 0.1
  done
  echo "no window '$1' appeared" >&2
  return 1
}
shoot() { import -window "$1" -strip "docs/$2"; echo "docs/$2"; }
keys() {
  xdotool windowfocus --sync "$1"
  shift
  local key
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.3
  done
}
open_file() {
  local dialog
  dialog=$(window "$1")
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 5 "$2"
  xdotool key Return
  sleep 0.5
}

main=$(window Sequora)
# The splash window has no caption: it is the program's other visible window.
sleep 1
splash=$(xdotool search --onlyvisible --classname '^sequora$' | grep -vx "$main" | head -1)
keys "$splash" Escape

keys "$main" alt+f p
alternatives=$(window "Response Alternatives")
sleep 0.5
keys "$alternatives" alt+f o
open_file "Open Randomization Series File" "$work/digits.alternatives.txt"
shoot "$alternatives" alternatives-window.png
keys "$alternatives" Escape
sleep 0.5

keys "$main" alt+f o
open_file "Open Response File" "$work/digits.set1.txt"
shoot "$main" main-window.png

keys "$main" alt+c
results=$(window "Calculation results")
sleep 1
shoot "$results" results-window.png
keys "$results" Escape
sleep 0.5

# The Analysis menu: the extended indices of the set, then its comparison with $SETS random sets
# of a fixed seed, so that the picture is the same at every run.
keys "$main" alt+n e
extended=$(window "Extended Indices: .*")
sleep 0.5
shoot "$extended" extended-window.png
keys "$extended" Escape
sleep 0.5

keys "$main" alt+n c
compare=$(window "Compare with Random Sets")
sleep 0.5
xdotool type --delay 5 "${SETS:-100000}"
keys "$compare" Tab
xdotool type --delay 5 "1"
sleep 0.3
shoot "$compare" compare-dialog.png
keys "$compare" Return
comparison=$(window "Comparison with Random Sets: .*")
sleep 1
shoot "$comparison" comparison-window.png

# HISTOGRAMS=FOLDER: also the comparison with the histogram of each score whose bars are counts
# (TPI, runs, the adjacency scores, the extended counts), one picture per score in FOLDER.
if [[ -n ${HISTOGRAMS:-} ]]; then
  mkdir -p "$HISTOGRAMS"
  for row in 4 5 7 8 9 18 19 20 23; do
    keys "$comparison" Home
    for _ in $(seq "$row"); do xdotool key Down; done
    sleep 0.5
    import -window "$comparison" -strip "$HISTOGRAMS/comparison-row$row.png"
    echo "$HISTOGRAMS/comparison-row$row.png"
  done
fi

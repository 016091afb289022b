#!/usr/bin/env bash
# The figures of the engine in WebAssembly: the .wasm's sizes, its load time in node and in
# Chromium, and the time per set against the native scorer (web/tools/bench.js); then every
# 32-bit float's shortest text through the fmt-based stand-in against std::to_chars
# (bench/float_chars_all, a few minutes on four threads). A benchmark, not a test: it prints.
#   scripts/bench-web.sh [--no-floats]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
sequora_ensure_packages "${SEQUORA_PACKAGES[@]}" "${SEQUORA_WEB_PACKAGES[@]}"
log=$( (cmake --preset release && cmake --build --preset release -j "${SEQUORA_JOBS:-4}" --target sequora-score float_chars_all) 2>&1) ||
  { echo "$log" >&2; echo "bench-web.sh: building failed" >&2; exit 1; }
scripts/build-web.sh
scripts/web-modules.sh
node web/tools/bench.js "$PWD/build/release/cli/sequora-score"
if [ "${1:-}" != --no-floats ]; then
  echo
  echo "every 32-bit float, fmt-based shortest text against std::to_chars:"
  build/release/bench/float_chars_all "${SEQUORA_JOBS:-4}"
fi

#!/usr/bin/env bash
# The web stage of the tests: installs what it needs (emscripten, fmt, chromium; jsPsych and
# puppeteer-core from the npm registry, without puppeteer's browser), builds the engine in
# WebAssembly and the native scorer (without Qt) it is compared with, and runs the node tests of
# the packages and the headless Chromium tests of the pages. Exit status 0 when every test
# passed, 1 otherwise. Takes about a minute once built (three at most from scratch).
#   scripts/test-web.sh                        (SEQUORA_SCORER=path: compare with that scorer)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
sequora_ensure_packages "${SEQUORA_PACKAGES[@]}" "${SEQUORA_WEB_PACKAGES[@]}"
start=$SECONDS

# The native scorer whose JSON and CSV the module must give: SEQUORA_SCORER when it names one
# (a stage that has built it already), else the Qt-free build's, built here.
if [ ! -x "${SEQUORA_SCORER:-}" ]; then
  log=$( (cmake --preset core-only && cmake --build --preset core-only --target sequora-score -j "${SEQUORA_JOBS:-4}") 2>&1) ||
    { echo "$log" >&2; echo "test-web.sh: building the scorer failed" >&2; exit 1; }
  export SEQUORA_SCORER=$PWD/build/core-only/cli/sequora-score
fi
scripts/build-web.sh
scripts/web-modules.sh

cd web
status=0
node --test packages/sequora/test/ packages/jspsych-plugin-random-generation/test/ || status=1
node --test tests/browser.test.js || status=1
echo "web tests: $((SECONDS - start)) s"
exit $status

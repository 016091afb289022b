#!/usr/bin/env bash
# ./run.sh [OPTION...]     build and start Sequora (./run.sh --help lists the options)
# ./run.sh score ARGS...   run the command-line scorer (sequora-score ARGS...)
# ./run.sh examples        score the bundled example sets with the command-line scorer
# ./run.sh package         make the Debian package build/package/sequora_VERSION_ARCH.deb
# ./run.sh python-wheel    make the Python module's wheel build/python/sequora-VERSION-*.whl
# ./run.sh python-sdist    make the Python module's source archive build/python/sequora-VERSION.tar.gz
# ./run.sh r-package       make the R source package build/r/sequora_VERSION.tar.gz
# ./run.sh web-package     make the npm packages' tarballs (sequora, the jsPsych plugin) in build/web/
# ./run.sh web [PORT]      serve the demo study and the scoring page on localhost
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
sequora_ensure_packages "${SEQUORA_PACKAGES[@]}"

# The Python module builds from the engine's sources alone: no CMake build needed.
if [ "${1:-}" = python-wheel ]; then
  sequora_ensure_packages "${SEQUORA_PYTHON_PACKAGES[@]}"
  exec scripts/python-module.sh wheel
fi
if [ "${1:-}" = python-sdist ]; then
  sequora_ensure_packages "${SEQUORA_PYTHON_PACKAGES[@]}"
  exec scripts/python-module.sh sdist
fi
# The R package needs only the scorer (for its tests' expected values), built without Qt.
if [ "${1:-}" = r-package ]; then
  sequora_ensure_packages "${SEQUORA_R_PACKAGES[@]}"
  exec scripts/build-r-package.sh
fi

# The engine in WebAssembly and its pages need no native build.
if [ "${1:-}" = web-package ] || [ "${1:-}" = web ]; then
  sequora_ensure_packages "${SEQUORA_WEB_PACKAGES[@]}"
  scripts/build-web.sh
  if [ "$1" = web-package ]; then exec scripts/pack-web.sh; fi
  scripts/web-modules.sh
  exec node web/tools/serve.js "${2:-8033}"
fi

# The build is silent while it works; when it fails, its output says why.
quietly() {
  local log
  log=$("$@" 2>&1) || { echo "$log" >&2; echo "run.sh: building Sequora failed (see above)" >&2; exit 1; }
}
[ -x build/release/app/sequora ] || echo "Building Sequora (the first time takes a few minutes) ..." >&2
quietly cmake --preset release
quietly cmake --build --preset release
bin=build/release

case "${1:-}" in
  score)
    shift
    exec "$bin/cli/sequora-score" "$@"
    ;;
  examples)
    for alternatives in examples/*.alternatives.txt; do
      name=${alternatives%.alternatives.txt}
      echo "== $(basename "$name") =="
      "$bin/cli/sequora-score" --alternatives "$alternatives" --format text "$name".set*.txt || true
    done
    ;;
  package)
    rm -f build/package/sequora_*.deb
    log=$(cpack --config "$bin/CPackConfig.cmake" -B build/package 2>&1) || { echo "$log" >&2; exit 1; }
    echo build/package/sequora_*.deb
    ;;
  "" | -*)
    exec "$bin/app/sequora" "$@"
    ;;
  *)
    echo "usage: ./run.sh [OPTION... | score ARGS... | examples | package | python-wheel | python-sdist | r-package | web-package | web [PORT]]" >&2
    exit 2
    ;;
esac

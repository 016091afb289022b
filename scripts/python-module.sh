#!/usr/bin/env bash
# scripts/python-module.sh wheel          build the Python module's wheel into build/python/
# scripts/python-module.sh test SCORER [--built]
#                                         build the wheel (or with --built take the one built
#                                         before), install it into build/python/site and run the
#                                         module's tests against the scorer SCORER
# Uses Debian's interpreter and its setuptools, pybind11, numpy, pandas and pytest, whatever
# python3 comes first on PATH (a pyenv interpreter has none of them), and no package index.
set -euo pipefail
cd "$(dirname "$0")/.."
python=/usr/bin/python3
export PYTHONDONTWRITEBYTECODE=1 PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1
# The compilers through the project's launcher (ccache, and test.sh's compile slots).
for var in CC CXX; do
  [ -n "${!var:-}" ] || export "$var=$PWD/scripts/compile-slot.sh $("$python" -c \
    "import sysconfig; print(sysconfig.get_config_var('$var'))")"
done

build_wheel() {
  mkdir -p build/python
  # From scratch: setuptools does not notice changed compiler options.
  rm -rf build/python/sequora-*.whl build/python/setuptools
  local log
  log=$("$python" -m pip wheel --no-build-isolation --no-deps --wheel-dir build/python ./python 2>&1) \
    || { echo "$log" >&2; echo "python-module.sh: building the wheel failed (see above)" >&2; exit 1; }
  ls build/python/sequora-*.whl
}

case "${1:-}" in
  wheel)
    build_wheel
    ;;
  test)
    scorer=${2:?usage: scripts/python-module.sh test SCORER}
    if [ "${3:-}" = --built ]; then
      wheel=$(ls build/python/sequora-*.whl)
    else
      wheel=$(build_wheel)
    fi
    rm -rf build/python/site
    "$python" -m pip install --quiet --no-deps --target build/python/site "$wheel" 2>&1 \
      | grep -v "Running pip as the 'root' user" >&2 || true
    [ -f build/python/site/sequora/__init__.py ] || { echo "python-module.sh: install failed" >&2; exit 1; }
    SEQUORA_SCORE=$(realpath "$scorer") PYTHONPATH=$PWD/build/python/site \
      "$python" -m pytest -q -p no:cacheprovider python/tests
    ;;
  *)
    echo "usage: scripts/python-module.sh wheel | test SCORER" >&2
    exit 2
    ;;
esac

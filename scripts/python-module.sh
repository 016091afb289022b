#!/usr/bin/env bash
# scripts/python-module.sh wheel          build the Python module's wheel into build/python/
# scripts/python-module.sh sdist          make the source archive build/python/sequora-VERSION.tar.gz,
#                                         which carries a copy of the engine's sources and builds
#                                         anywhere (the repository keeps no second copy)
# scripts/python-module.sh test SCORER [--built]
#                                         build the wheel (or with --built take the one built
#                                         before), install it into build/python/site and run the
#                                         module's tests against the scorer SCORER; check
#                                         the type stubs with mypy's stubtest; install the sdist
#                                         into a fresh virtual environment outside the checkout
#                                         and score the examples with it there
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

# The sdist: python/ with the engine's folders of the source list's [engine] part and the list
# itself in engine/ (and the project's CMakeLists.txt, for its version), made by setuptools from
# a staged copy.
build_sdist() {
  local stage=build/python/sdist-stage log
  rm -rf "$stage" build/python/sequora-*.tar.gz
  mkdir -p "$stage/engine"
  (cd python && tar --exclude=bench --exclude=__pycache__ --exclude=build -cf - .) | tar -xf - -C "$stage"
  for folder in $(awk '/^\[/ { part = $0; next }
                      part == "[engine]" && NF && $1 !~ /^#/ { split($1, p, "/"); print p[1] }' \
                    engine-sources.txt | sort -u); do
    cp -R "$folder" "$stage/engine/"
    find "$stage/engine/$folder" -name CMakeLists.txt -delete
  done
  cp CMakeLists.txt engine-sources.txt "$stage/engine/"
  cp LICENSE "$stage/"
  log=$(cd "$stage" && SEQUORA_PYTHON_BUILD=$PWD/../sdist-setuptools \
        "$python" setup.py -q sdist --dist-dir .. 2>&1) \
    || { echo "$log" >&2; echo "python-module.sh: making the sdist failed (see above)" >&2; exit 1; }
  rm -rf "$stage" build/python/sdist-setuptools
  ls build/python/sequora-*.tar.gz
}

# The sdist installed with pip into a new virtual environment of Debian's interpreter in a
# temporary folder (it sees Debian's numpy and pandas, and no package index), and used there:
# the examples scored as the scorer scores them, with nothing of the checkout on the path.
check_sdist() {
  local scorer=$1 sdist folder started
  sdist=$(build_sdist)
  folder=$(mktemp -d /tmp/sequora-sdist.XXXXXX)
  trap 'rm -rf "$folder"' RETURN
  cp "$sdist" examples/digits.alternatives.txt examples/digits.set1.txt "$folder/"
  "$python" -m venv --system-site-packages "$folder/env"
  started=$(date +%s)
  # pip builds in a temporary folder of a new name each time: ccache is told to take the paths
  # below /tmp as relative ones, so that a second build of the same sources finds its objects.
  (cd "$folder" && env -u PYTHONPATH CCACHE_BASEDIR=/tmp CCACHE_NOHASHDIR=1 "$folder/env/bin/pip" install --quiet --no-build-isolation \
     --no-index "$(basename "$sdist")" 2>&1 | grep -v "Running pip as the 'root' user" >&2) || true
  echo "sdist installed into a fresh virtual environment in $(($(date +%s) - started)) s"
  (cd "$folder" && env -u PYTHONPATH SEQUORA_SCORE="$scorer" "$folder/env/bin/python" - <<'EOF'
import json, os, subprocess
import numpy as np
import sequora
assert sequora.__file__.startswith(os.getcwd()), sequora.__file__
alternatives = sequora.read_response_file("digits.alternatives.txt")
responses = sequora.read_response_file("digits.set1.txt")
scores = sequora.score(responses, alternatives)
expected = json.loads(subprocess.run(
    [os.environ["SEQUORA_SCORE"], "--alternatives", "digits.alternatives.txt", "--format", "json",
     "digits.set1.txt"], check=True, capture_output=True, text=True).stdout.splitlines()[0])
# The JSON writes the shortest text of each 32-bit score.
for name, value in (("RngIndex", scores.rng), ("TurningPointIndex", scores.tpi),
                    ("Redundancy", scores.redundancy), ("Rng2Index", scores.rng2)):
    assert value == float(np.float32(expected[name])), (name, value, expected[name])
print("sdist module at", os.path.relpath(os.path.dirname(sequora.__file__)), "gives the scorer's scores")
EOF
  )
}

case "${1:-}" in
  wheel)
    build_wheel
    ;;
  sdist)
    build_sdist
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
    # The stubs against the module as installed: no name missing at run time, no signature
    # that differs.
    if "$python" -c "import mypy.stubtest" 2>/dev/null; then
      (cd build/python/site && "$python" -m mypy.stubtest sequora) \
        || { echo "python-module.sh: stubtest found differences (see above)" >&2; exit 1; }
    else
      echo "python-module.sh: mypy is not installed: the stubs were not checked" >&2
    fi
    check_sdist "$(realpath "$scorer")"
    ;;
  *)
    echo "usage: scripts/python-module.sh wheel | sdist | test SCORER" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Builds the engine in WebAssembly with Debian's emscripten, from the engine's own CMake source
# lists (web/engine/CMakeLists.txt), and puts the module (.mjs and .wasm) into
# web/packages/sequora/dist/. Quiet unless it fails. Run by ./run.sh web-package, ./run.sh web and
# scripts/test-web.sh, which install the packages first.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/web
dist=web/packages/sequora/dist
mkdir -p "$out/fmt-include" "$dist"
# fmt, header-only, from Debian's libfmt-dev: the cross-build searches no system headers, so
# the one folder is given.
ln -sfn /usr/include/fmt "$out/fmt-include/fmt"
# Debian's emscripten runs its JavaScript tools with Debian's node modules (acorn).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
build() {
  local dir=$1 simd=$2 name=$3 log
  log=$( (emcmake cmake -S web/engine -B "$out/$dir" -G Ninja \
            -DSEQUORA_FMT_INCLUDE_DIR="$PWD/$out/fmt-include" -DSEQUORA_WASM_SIMD="$simd" &&
          cmake --build "$out/$dir" -j "${SEQUORA_JOBS:-4}") 2>&1) ||
    { echo "$log" >&2; echo "build-web.sh: building the WebAssembly engine failed" >&2; exit 1; }
  cp "$out/$dir/sequora-engine.mjs" "$dist/$name.mjs"
  cp "$out/$dir/sequora-engine.wasm" "$dist/$name.wasm"
}
# One module, without WebAssembly's SIMD: a build with it (SEQUORA_WASM_SIMD=ON) gives the same
# bits (web/engine/CMakeLists.txt works around this emscripten's miscompile of the regularity
# index there) but is no faster on these integer kernels, and larger.
build engine OFF sequora-engine
rm -f "$dist"/sequora-engine-simd.*

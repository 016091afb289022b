#!/usr/bin/env bash
# Makes the npm packages' tarballs with `npm pack` into build/web/: sequora (the engine in
# WebAssembly, built by scripts/build-web.sh first) and the jsPsych plugin, each with the
# project's licence and citation. Nothing is published. Prints the tarballs' paths.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/build/web
mkdir -p "$out"
for package in web/packages/sequora web/packages/jspsych-plugin-random-generation; do
  cp LICENSE "$package/LICENSE"
  [ "$package" = web/packages/sequora ] || cp CITATION.cff "$package/CITATION.cff"
  name=$(cd "$package" && npm pack --silent --pack-destination "$out")
  echo "$out/$name"
done

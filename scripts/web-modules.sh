#!/usr/bin/env bash
# Installs the pages' and tests' node modules (jsPsych 8 and its button plugin, puppeteer-core)
# from the npm registry into web/node_modules, as web/package-lock.json pins them; puppeteer's
# own browser is never downloaded (the tests use Debian's chromium). Quiet; skipped when they are
# there already.
set -euo pipefail
cd "$(dirname "$0")/../web"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  log=$(PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error 2>&1) ||
    { echo "$log" >&2; echo "web-modules.sh: npm ci failed" >&2; exit 1; }
fi

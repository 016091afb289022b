// The size and speed of the engine in WebAssembly, against the native scorer (a benchmark, not
// a test: scripts/bench-web.sh runs it and prints the figures).
//   node web/tools/bench.js SCORER
//
// Sizes: each .wasm as it is, gzip -9 and brotli (what a static server sends). Load: from a fresh
// node process's import to a loaded engine, and from a Chromium page's navigation to a loaded
// engine (cold and with the files cached). Speed: the same work in both, drawing M seeded sets and
// writing the JSON lines of `sequora-score --random N --iterations M --seed 1 --format json
// --extended` (the bytes are compared), per set; and scoring alone (scoreMany of drawn sets,
// without and with the extended indices).

import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import os from "node:os";

import { Sequora } from "../packages/sequora/src/index.js";
import { start } from "../tests/browser.js";

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const scorer = process.argv[2];
const dist = path.join(web, "packages/sequora/dist");
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load average ${os.loadavg().map((x) => x.toFixed(2)).join(" ")}`);
console.log(`node ${process.version}`);

console.log("\n.wasm size (raw / gzip -9 / brotli):");
for (const name of ["sequora-engine.wasm"]) {
  const bytes = readFileSync(path.join(dist, name));
  const gz = zlib.gzipSync(bytes, { level: 9 }).length;
  const br = zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  console.log(`  ${name.padEnd(26)} ${kb(bytes.length)} / ${kb(gz)} / ${kb(br)}`);
}
const glue = readFileSync(path.join(dist, "sequora-engine.mjs"));
console.log(`  sequora-engine.mjs (glue) ${kb(glue.length)} / ${kb(zlib.gzipSync(glue, { level: 9 }).length)}`);

console.log("\nload time in node (a fresh process's import and load, median of 7):");
{
  const times = [];
  for (let i = 0; i < 7; ++i) {
    const script = `const t=performance.now();const {Sequora}=await import(${JSON.stringify(path.join(web, "packages/sequora/src/index.js"))});await Sequora.load();console.log(performance.now()-t)`;
    times.push(Number(execFileSync(process.execPath, ["--input-type=module", "-e", script], { encoding: "utf8" })));
  }
  console.log(`  ${median(times).toFixed(1)} ms`);
}

// The work of the scorer's --random run with JSON and the extended indices, in both.
function nativePerSet(n, k, sets) {
  const args = ["--range", "1", String(k), "--random", String(n), "--iterations", String(sets), "--seed", "1", "--format", "json", "--extended"];
  const times = [];
  let out = "";
  for (let i = 0; i < 5; ++i) {
    const t = performance.now();
    out = execFileSync(scorer, args, { encoding: "utf8", maxBuffer: 1 << 30 });
    times.push(performance.now() - t);
  }
  return { perSet: (median(times) * 1000) / sets, out };
}
const alternatives = (k) => Array.from({ length: k }, (_, i) => String(i + 1));
function wasmPerSet(sq, n, k, sets) {
  const alts = alternatives(k);
  const times = [];
  let out = "";
  for (let i = 0; i < 5; ++i) {
    const t = performance.now();
    const drawn = sq.randomSets(n, alts, sets, 1);
    out = sq.scorerOutput(drawn, alts, { format: "json", names: drawn.map((_, j) => `random-${j + 1}`), onWarning: () => {} });
    times.push(performance.now() - t);
  }
  return { perSet: (median(times) * 1000) / sets, out };
}
function scoringPerSet(sq, n, k, sets, extended) {
  const alts = alternatives(k);
  const drawn = sq.randomSets(n, alts, sets, 1);
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const t = performance.now();
    sq.scoreMany(drawn, alts, { extended, onWarning: () => {} });
    times.push(performance.now() - t);
  }
  return (median(times) * 1000) / sets;
}

const grid = [[100, 9, 2000], [100, 26, 2000], [1000, 9, 300], [1000, 150, 100]];
const sq = await Sequora.load();
console.log("\nper set in node, drawing and writing the scorer's JSON with --extended (µs; native = sequora-score on one thread, process start included):");
console.log("  N     k    sets   native     wasm   wasm/native  same bytes");
for (const [n, k, sets] of grid) {
  const native = nativePerSet(n, k, sets);
  const ours = wasmPerSet(sq, n, k, sets);
  console.log(`  ${String(n).padEnd(5)} ${String(k).padEnd(4)} ${String(sets).padEnd(6)} ${native.perSet.toFixed(1).padStart(7)}  ${ours.perSet.toFixed(1).padStart(7)}  ${(ours.perSet / native.perSet).toFixed(2).padStart(6)}       ${ours.out === native.out}`);
}
console.log("\nscoring alone in node (scoreMany of drawn sets, µs per set):");
for (const [n, k, sets] of grid)
  console.log(`  N ${n}, k ${k}: ${scoringPerSet(sq, n, k, sets, false).toFixed(1)} without, ${scoringPerSet(sq, n, k, sets, true).toFixed(1)} with the extended indices`);

console.log("\nChromium (headless, the system's):");
const session = await start();
try {
  const page = await session.browser.newPage();
  const measure = async () => {
    await page.goto(`${session.base}/tests/bench-page.html`);
    await page.waitForFunction(() => window.bench !== undefined, { timeout: 60000 });
    return page.evaluate(() => window.bench);
  };
  const cold = await measure();
  const warm = [];
  for (let i = 0; i < 5; ++i) warm.push(await measure());
  console.log(`  ${cold.browser}`);
  console.log(`  load, from navigation to a loaded engine: ${cold.loaded.toFixed(1)} ms the first time, ${median(warm.map((w) => w.loaded)).toFixed(1)} ms cached (median of 5)`);
  console.log("  per set, drawing and writing the scorer's JSON with --extended (µs):");
  for (const row of warm.at(-1).perSet) {
    const native = nativePerSet(row.n, row.k, row.sets);
    console.log(`    N ${row.n}, k ${row.k}: ${row.us.toFixed(1)} (x ${(row.us / native.perSet).toFixed(2)} of native)`);
  }
} finally {
  await session.close();
}

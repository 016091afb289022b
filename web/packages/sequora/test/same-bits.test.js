// The module against the native scorer: every JSON line of `sequora-score --format json
// --extended` byte for byte (the stored floats' shortest texts go through the engine's own
// float-to-text function in the module), and every member of score() equal, as a 32-bit float,
// to the value the JSON holds under the catalogue's key. On the examples, on drawn sets of k 2 to
// 150 and N 1 to 1000, and on the 242 human sequences of the shared data where it is there.

import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { load, root, runScorer, humanData, range, assertMembersAreTheJsonValues } from "./support.js";

const sq = await load();

function compareRun(nativeLines, ours, scoresList, where) {
  const native = nativeLines.split("\n").filter(Boolean);
  const mine = ours.split("\n").filter(Boolean);
  assert.equal(mine.length, native.length, `${where}: the number of sets`);
  for (let i = 0; i < native.length; ++i) {
    assert.equal(mine[i], native[i], `${where}: set ${i + 1}`);
    if (scoresList) assertMembersAreTheJsonValues(sq, scoresList[i], JSON.parse(native[i]), `${where}: set ${i + 1}`);
  }
  return native.length;
}

test("the examples score as the scorer scores their files", () => {
  let sets = 0;
  const folder = path.join(root, "examples");
  for (const file of readdirSync(folder).filter((f) => f.endsWith(".alternatives.txt"))) {
    const stem = file.slice(0, -".alternatives.txt".length);
    const alternativesFile = path.join("examples", file);
    const setFiles = readdirSync(folder).filter((f) => f.startsWith(`${stem}.set`)).map((f) => path.join("examples", f));
    const native = runScorer(["--alternatives", alternativesFile, "--format", "json", "--extended", ...setFiles], { cwd: root });
    const alternatives = sq.readItemFile(file, readFileSync(path.join(root, alternativesFile)), "alternatives");
    const sequences = setFiles.map((f) => sq.readItemFile(f, readFileSync(path.join(root, f))));
    const ours = sq.scorerOutput(sequences, alternatives, { format: "json", names: setFiles });
    sets += compareRun(native, ours, sq.scoreMany(sequences, alternatives), stem);
    // The CSV too, header and rows.
    const nativeCsv = runScorer(["--alternatives", alternativesFile, "--format", "csv", "--extended", ...setFiles], { cwd: root });
    assert.equal(sq.scorerOutput(sequences, alternatives, { format: "csv", names: setFiles }), nativeCsv, `${stem}: CSV`);
  }
  assert.ok(sets >= 3, `${sets} example sets`);
});

test("drawn sets of k from 2 to 150 and N from 1 to 1000 give the scorer's draw and bits", () => {
  const cases = [
    [2, 1, 40], [2, 2, 40], [2, 1000, 10], [3, 7, 60], [4, 16, 60], [5, 25, 40], [7, 3, 40],
    [9, 100, 60], [10, 1000, 8], [12, 144, 20], [20, 30, 30], [26, 200, 20], [36, 50, 20],
    [50, 500, 6], [64, 999, 4], [100, 1000, 4], [128, 64, 10], [149, 300, 4], [150, 150, 6],
    [150, 1000, 3],
    // N >= k^2 and not a multiple of it: the regularity index follows its tables through the
    // windows, a loop that a SIMD build of this emscripten miscompiled.
    [4, 20, 20], [6, 317, 10], [16, 999, 4], [31, 992, 3],
  ];
  let sets = 0;
  for (const [k, n, count] of cases) {
    const seed = String(1000 * k + n);
    const native = runScorer(["--range", "1", String(k), "--random", String(n), "--iterations", String(count), "--seed", seed, "--format", "json", "--extended"]);
    const alternatives = range(1, k);
    const drawn = sq.randomSets(n, alternatives, count, seed);
    const names = drawn.map((_, i) => `random-${i + 1}`);
    const ours = sq.scorerOutput(drawn, alternatives, { format: "json", names, onWarning: () => {} });
    sets += compareRun(native, ours, sq.scoreMany(drawn, alternatives, { onWarning: () => {} }), `k ${k}, N ${n}`);
    const nativeCsv = runScorer(["--range", "1", String(k), "--random", String(n), "--iterations", String(count), "--seed", seed, "--format", "csv", "--extended"]);
    assert.equal(sq.scorerOutput(drawn, alternatives, { format: "csv", names, onWarning: () => {} }), nativeCsv, `k ${k}, N ${n}: CSV`);
  }
  console.log(`# drawn sets compared: ${sets}`);
});

test("the human sequences of the shared data score as the scorer scores them", { skip: !existsSync(humanData) && "no shared data on this machine" }, () => {
  const bySubject = new Map();
  const lines = readFileSync(humanData, "utf8").trim().split(/\r?\n/);
  const header = lines[0].split(",");
  const [p, t, r] = ["participant", "trial", "response"].map((c) => header.indexOf(c));
  for (const line of lines.slice(1)) {
    const cells = line.split(",");
    if (!bySubject.has(cells[p])) bySubject.set(cells[p], []);
    bySubject.get(cells[p]).push([Number(cells[t]), cells[r]]);
  }
  const sequences = [...bySubject.values()].map((rows) => rows.sort((a, b) => a[0] - b[0]).map((x) => x[1]));
  assert.equal(sequences.length, 242);
  // The scorer reads files: the sequences as response set files in a temporary folder.
  const dir = mkdtempSync(path.join(os.tmpdir(), "sequora-human-"));
  try {
    const names = [...bySubject.keys()].map((id) => `p${id}.txt`);
    names.forEach((name, i) => writeFileSync(path.join(dir, name), sequences[i].join("\t") + "\t\r\n"));
    const native = runScorer(["--range", "1", "9", "--format", "json", "--extended", ...names], { cwd: dir });
    const alternatives = range(1, 9);
    const ours = sq.scorerOutput(sequences, alternatives, { format: "json", names });
    const n = compareRun(native, ours, sq.scoreMany(sequences, alternatives), "human");
    console.log(`# human sequences compared: ${n}`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test("a comparison with a baseline gives the scorer's --baseline values", () => {
  const dir = mkdtempSync(path.join(os.tmpdir(), "sequora-baseline-"));
  try {
    const baselineFile = path.join(dir, "baseline.txt");
    runScorer(["--range", "1", "9", "--random", "60", "--iterations", "400", "--seed", "11", "--output", baselineFile]);
    const native = runScorer(["--range", "1", "9", "--random", "60", "--iterations", "20", "--seed", "12", "--format", "json", "--baseline", baselineFile])
      .trim().split("\n").map((l) => JSON.parse(l));
    const alternatives = range(1, 9);
    const baseline = sq.baseline(sq.scoreMany(sq.randomSets(60, alternatives, 400, 11), alternatives, { extended: false }));
    const rows = sq.compare(sq.scoreMany(sq.randomSets(60, alternatives, 20, 12), alternatives, { extended: false }), baseline);
    const jsonName = Object.fromEntries(sq.catalogue.map((e) => [e.name, e]));
    native.forEach((json, i) => {
      assert.equal(rows[i].BaselineCount, json.BaselineCount);
      assert.equal(rows[i].Overall_pct, json.OverallPercentile);
      for (const score of sq.comparedScores) {
        const { jsonKey, jsonIndex } = jsonName[score];
        const pick = (o) => (jsonIndex >= 0 ? o[jsonKey][jsonIndex] : o[jsonKey]);
        assert.equal(rows[i][`${score}_pct`], pick(json.Percentile), `set ${i + 1}: ${score}_pct`);
        assert.equal(rows[i][`${score}_z`], pick(json.ZScore), `set ${i + 1}: ${score}_z`);
      }
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

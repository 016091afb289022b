// The pages in headless Chromium (Debian's, driven by puppeteer-core): the plugin run with
// synthetic key events at a fast pace, its responses, response times, missed beats and invalid
// keys checked against the keys the page received, its scores and comparison with chance against
// the native scorer; the scoring page's CSV against the scorer's.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync, readFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { start } from "./browser.js";
import { root, runScorer, assertMembersAreTheJsonValues, load } from "../packages/sequora/test/support.js";

let session;
let sq;
let tmp;
before(async () => {
  session = await start();
  sq = await load();
  tmp = mkdtempSync(path.join(os.tmpdir(), "sequora-browser-"));
});
after(async () => {
  await session?.close();
  if (tmp) rmSync(tmp, { recursive: true, force: true });
});

async function openPage(url) {
  const page = await session.browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(url);
  return { page, errors };
}

// Runs the plugin with `trial` and, once the instructions show, presses Space and then, for
// beat b (practice beats first), the keys plan(b) gives, each at its offset (ms) from the beat's
// onset, as keydown events in the page. Gives the trial's data and every key the page received
// with its own timestamp.
async function runTrial(trial, plan) {
  const { page, errors } = await openPage(`${session.base}/tests/plugin-page.html?trial=${encodeURIComponent(JSON.stringify(trial))}`);
  await page.waitForSelector(".sequora-rg");
  const beats = trial.practice + trial.responses + 10;
  const keys = Array.from({ length: beats }, (_, b) => plan(b));
  const received = await page.evaluate(async (pace, keys) => {
    const log = [];
    document.addEventListener("keydown", (e) => log.push([e.key, e.timeStamp]), true);
    document.dispatchEvent(new KeyboardEvent("keydown", { key: " ", code: "Space" }));
    const start = performance.now() + pace; // the first onset, as the session schedules it
    const press = (key) => document.dispatchEvent(new KeyboardEvent("keydown", { key }));
    await new Promise((resolve) => {
      let b = 0;
      const next = () => {
        if (window.trialData || b >= keys.length) return resolve();
        const [offset, names] = keys[b];
        const at = start + b * pace + offset;
        setTimeout(() => {
          for (const name of names) press(name);
          ++b;
          next();
        }, Math.max(0, at - performance.now()));
      };
      next();
    });
    return log.slice(1); // without the Space
  }, trial.pace, keys);
  await page.waitForFunction(() => window.trialData !== undefined, { timeout: 20000 });
  const data = await page.evaluate(() => window.trialData);
  await page.close();
  assert.deepEqual(errors, []);
  return { data, received };
}

// What the rules make of the keys received: the stored beats' responses, times and invalid keys.
function expectedBeats(data, received, trial) {
  const keys = data.keys;
  const start = data.first_onset - trial.practice * trial.pace;
  const beats = new Map();
  for (const [key, at] of received) {
    const beat = Math.floor((at - start) / trial.pace) - trial.practice;
    if (beat < 0) continue;
    if (!beats.has(beat)) beats.set(beat, { response: null, rt: null, invalid: [] });
    const entry = beats.get(beat);
    const alternative = keys.indexOf(key.toLowerCase());
    if (alternative < 0) entry.invalid.push(key);
    else if (entry.response === null) {
      entry.response = data.alternatives[alternative];
      entry.rt = at - (data.first_onset + beat * trial.pace);
    }
  }
  return beats;
}

const scorerJson = (responses, extra = []) => {
  const file = path.join(tmp, "participant.txt");
  writeFileSync(file, responses.join("\t") + "\t\r\n");
  return JSON.parse(runScorer(["--range", "1", "9", "--format", "json", "--extended", ...extra, file]).trim());
};

test("the plugin at a 50 ms pace records the keys by the beat they were pressed in, and scores them as the scorer does", async () => {
  const trial = { responses: 40, pace: 50, practice: 3, missed_beat: "missing", score: true, baseline_sets: 500, baseline_seed: "33", signal: "flash" };
  const digits = "38172946518263947152";
  // Every 6th beat is missed, every 5th has an invalid key first, every 4th a second digit.
  const plan = (b) => {
    if (b % 6 === 4) return [20, []];
    const keys = [digits[b % digits.length]];
    if (b % 5 === 2) keys.unshift("x");
    if (b % 4 === 1) keys.push("9");
    return [20, keys];
  };
  const { data, received } = await runTrial(trial, plan);
  assert.equal(data.beats.length, trial.responses);
  const expected = expectedBeats(data, received, trial);
  data.beats.forEach((beat, i) => {
    const want = expected.get(i) ?? { response: null, rt: null, invalid: [] };
    assert.equal(beat.response, want.response, `beat ${i + 1}: response`);
    assert.deepEqual(beat.invalid_keys, want.invalid, `beat ${i + 1}: invalid keys`);
    if (want.rt === null) assert.equal(beat.rt, null);
    else assert.ok(Math.abs(beat.rt - want.rt) < 1e-6, `beat ${i + 1}: rt ${beat.rt} against ${want.rt}`);
    assert.equal(beat.onset, i * trial.pace, `beat ${i + 1}: onset`);
  });
  assert.ok(data.missed_beats.length >= 5, `${data.missed_beats.length} missed beats`);
  assert.deepEqual(data.missed_beats, data.beats.filter((b) => b.response === null).map((b) => b.beat));
  assert.ok(data.invalid_keys.length >= 5);
  assert.deepEqual(data.responses, data.beats.filter((b) => b.response !== null).map((b) => b.response));

  // The scores and the comparison with chance, against the native scorer and its --baseline of
  // the same seeded draw.
  const json = scorerJson(data.responses);
  assertMembersAreTheJsonValues(sq, data.scores, json, "plugin");
  const baselineFile = path.join(tmp, "baseline.txt");
  runScorer(["--range", "1", "9", "--random", String(data.responses.length), "--iterations", "500", "--seed", "33", "--output", baselineFile]);
  const compared = scorerJson(data.responses, ["--baseline", baselineFile]);
  assert.equal(data.comparison.Overall_pct, compared.OverallPercentile);
  assert.equal(data.comparison.BaselineCount, 500);
  for (const entry of sq.catalogue.filter((e) => sq.comparedScores.includes(e.name))) {
    const pick = (o) => (entry.jsonIndex >= 0 ? o[entry.jsonKey][entry.jsonIndex] : o[entry.jsonKey]);
    assert.equal(data.comparison[`${entry.name}_pct`], pick(compared.Percentile), entry.name);
  }
});

test("key presses through the browser's own input count by their event times", async () => {
  const trial = { responses: 12, pace: 120, practice: 1, missed_beat: "missing", score: true, baseline_sets: 0, signal: "tone and flash" };
  const { page, errors } = await openPage(`${session.base}/tests/plugin-page.html?trial=${encodeURIComponent(JSON.stringify(trial))}`);
  await page.waitForSelector(".sequora-rg");
  await page.evaluate(() => {
    window.received = [];
    document.addEventListener("keydown", (e) => window.received.push([e.key, e.timeStamp]), true);
  });
  await page.keyboard.press("Space");
  const started = Date.now();
  const digits = "2749183";
  for (let b = 0; b < trial.practice + trial.responses; ++b) {
    // Near the middle of each beat; every fourth beat is left without a key.
    const wait = started + trial.pace * (b + 1) + trial.pace / 2 - Date.now();
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
    if (b % 4 !== 2) await page.keyboard.press(digits[b % digits.length]);
  }
  await page.waitForFunction(() => window.trialData !== undefined, { timeout: 20000 });
  const data = await page.evaluate(() => window.trialData);
  const received = (await page.evaluate(() => window.received)).slice(1);
  await page.close();
  assert.deepEqual(errors, []);
  const expected = expectedBeats(data, received, trial);
  assert.equal(data.beats.length, trial.responses);
  data.beats.forEach((beat, i) => {
    const want = expected.get(i) ?? { response: null, rt: null };
    assert.equal(beat.response, want.response, `beat ${i + 1}`);
    if (want.rt !== null) assert.ok(Math.abs(beat.rt - want.rt) < 1e-6, `beat ${i + 1}: rt`);
  });
  assert.ok(data.missed_beats.length >= 2);
  assertMembersAreTheJsonValues(sq, data.scores, scorerJson(data.responses), "keyboard");
});

test("with repeated missed beats the plugin asks again until every response is given", async () => {
  const trial = { responses: 12, pace: 50, practice: 0, missed_beat: "repeated", score: false, signal: "flash" };
  const plan = (b) => (b % 3 === 1 ? [20, []] : [20, [String(1 + (b % 9))]]);
  const { data } = await runTrial(trial, plan);
  assert.equal(data.responses.length, 12);
  assert.ok(data.missed_beats.length >= 3);
  // A missed beat's trial is asked again at the next beat.
  data.beats.forEach((beat, i) => {
    if (beat.response === null && i + 1 < data.beats.length) assert.equal(data.beats[i + 1].trial, beat.trial);
  });
  assert.equal(data.beats.at(-1).trial, 12);
});

test("the scoring page gives the scorer's CSV with the extended indices and the comparison", async () => {
  const { page, errors } = await openPage(`${session.base}/pages/score/`);
  await page.waitForSelector("body[data-ready=true]");
  const examples = path.join(root, "examples");
  const files = ["digits.set1.txt", "digits.set2.txt"];
  await (await page.$("#files")).uploadFile(...files.map((f) => path.join(examples, f)));
  await page.waitForFunction(() => document.getElementById("loaded").textContent.includes("2 sequences"));
  await page.select("#preset", "0-9");
  await page.type("#seed", "7");
  await page.click("#score");
  await page.waitForSelector("body[data-scored]");
  const csv = await page.evaluate(() => window.scored?.csv);
  assert.deepEqual(errors, []);
  const baselineFile = path.join(tmp, "baseline-100.txt");
  runScorer(["--range", "0", "9", "--random", "100", "--iterations", "1000", "--seed", "7", "--output", baselineFile]);
  const native = runScorer(["--alternatives", "digits.alternatives.txt", "--format", "csv", "--extended", "--baseline", baselineFile, ...files], { cwd: examples });
  assert.equal(csv, native);
  // The histograms are drawn.
  assert.ok((await page.$$(".chart svg")).length >= 6);
  await page.close();
});

test("the scoring page compares with a baseline results file as the scorer's --baseline does", async () => {
  const { page, errors } = await openPage(`${session.base}/pages/score/`);
  await page.waitForSelector("body[data-ready=true]");
  const examples = path.join(root, "examples");
  const files = ["digits.set1.txt", "digits.set2.txt"];
  const baselineFile = path.join(tmp, "own-baseline.txt");
  runScorer(["--range", "0", "9", "--random", "100", "--iterations", "300", "--seed", "5", "--output", baselineFile]);
  await (await page.$("#files")).uploadFile(...files.map((f) => path.join(examples, f)));
  await page.waitForFunction(() => document.getElementById("loaded").textContent.includes("2 sequences"));
  await (await page.$("#baseline-file")).uploadFile(baselineFile);
  await page.waitForFunction(() => document.getElementById("baseline-name").textContent === "own-baseline.txt");
  await page.select("#preset", "0-9");
  await page.click("#score");
  await page.waitForSelector("body[data-scored]");
  const csv = await page.evaluate(() => window.scored?.csv);
  assert.deepEqual(errors, []);
  const native = runScorer(["--alternatives", "digits.alternatives.txt", "--format", "csv", "--extended", "--baseline", baselineFile, ...files], { cwd: examples });
  assert.equal(csv, native);
  await page.close();
});

test("the scoring page reads a long-format CSV by its columns", async () => {
  const { page, errors } = await openPage(`${session.base}/pages/score/`);
  await page.waitForSelector("body[data-ready=true]");
  const sets = ["digits.set1.txt", "digits.set2.txt"].map((f) => sq.readItemFile(f, readFileSync(path.join(root, "examples", f))));
  // Rows out of order: the trial column orders them.
  const rows = ["participant,trial,response"];
  sets.forEach((set, s) => set.forEach((r, i) => rows.push(`p${s + 1},${i + 1},${r}`)));
  const shuffled = [rows[0], ...rows.slice(1).reverse()];
  const file = path.join(tmp, "long.csv");
  writeFileSync(file, shuffled.join("\r\n") + "\r\n");
  await (await page.$("#files")).uploadFile(file);
  await page.waitForFunction(() => document.getElementById("loaded").textContent.includes("2 sequences"));
  await page.select("#preset", "data");
  await page.click("#score");
  await page.waitForSelector("body[data-scored]");
  const json = await page.evaluate(() => window.scored?.json);
  assert.deepEqual(errors, []);
  const lines = json.trim().split("\n").map((l) => JSON.parse(l));
  assert.deepEqual(lines.map((l) => l.file), ["p2", "p1"]);
  const direct = sq.scoreMany([sets[1], sets[0]], ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9"]);
  lines.forEach((line, i) => assertMembersAreTheJsonValues(sq, direct[i], line, line.file));
  await page.close();
});

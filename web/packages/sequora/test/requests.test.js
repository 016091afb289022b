// What every door is asked (tests/data/door-cases.tsv, which the C++ tests check against the
// scorer and the R and Python tests against their doors): the module gives the same outcome and
// the same text; and its warnings are the engine's.

import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";

import { load, root, range } from "./support.js";

const sq = await load();

// "0..9", "a||c", "7*1000", "-" (none) as the table writes lists.
function items(text) {
  if (text === "-") return [];
  const out = [];
  for (const item of text.split("|")) {
    const span = /^(-?\d+)\.\.(-?\d+)$/.exec(item);
    const repeat = /^(.+)\*(\d+)$/.exec(item);
    if (span) out.push(...range(Number(span[1]), Number(span[2])));
    else if (repeat) out.push(...Array(Number(repeat[2])).fill(repeat[1]));
    else out.push(item);
  }
  return out;
}

const cases = readFileSync(path.join(root, "tests/data/door-cases.tsv"), "utf8")
  .split("\n").filter((l) => l && !l.startsWith("#")).map((l) => l.split("\t"));

// compare() of one seeded set with the table's baseline file: its outcome and its text, the
// file's name written as {baseline}. The module reads bytes, not paths: a missing file is the
// page's to report, so that case is not asked here.
function baselineOutcome(alternatives, asked) {
  const [n, which] = asked.split(" ");
  const file = { random: "door-baseline.txt", edited: "door-baseline-edited.txt" }[which];
  const warnings = [];
  const baseline = sq.readBaseline(file, readFileSync(path.join(root, "tests/data", file)), { onWarning: (t) => warnings.push(t) });
  const scores = sq.score(sq.randomSets(Number(n), alternatives, 1, "2")[0], alternatives, { onWarning: () => {} });
  try {
    sq.compare(scores, baseline);
    return ["compared", warnings.join("\n").replaceAll(file, "{baseline}")];
  } catch (error) {
    return ["no-baseline", error.message.replaceAll(file, "{baseline}")];
  } finally {
    baseline.free();
  }
}

test("every door case has the other doors' outcome and text", () => {
  for (const [kind, name, alternatives, asked, outcome, message] of cases) {
    const where = `${kind} ${name}`;
    if (kind === "baseline") {
      if (asked.endsWith(" missing")) continue;
      assert.deepEqual(baselineOutcome(items(alternatives), asked), [outcome, message ?? ""], where);
      continue;
    }
    let run;
    if (kind === "score") run = () => sq.score(items(asked), items(alternatives), { onWarning: () => {} });
    else if (kind === "random") {
      const [n, sets] = asked.split(" ").map(Number);
      run = () => sq.randomSets(n, items(alternatives), sets, 1);
    } else if (kind === "seed") run = () => sq.randomSets(5, items(alternatives), 1, asked);
    else assert.fail(`unknown kind ${kind}`);
    if (outcome === "scored") assert.doesNotThrow(run, where);
    else assert.throws(run, (e) => e instanceof Error && e.message === message, where);
  }
});

test("a sequence refused among many names its place and keeps the engine's text", () => {
  const alternatives = range(1, 9);
  assert.throws(() => sq.scoreMany([["1", "2"], ["3", "12"]], alternatives, { ids: ["p1", "p2"] }), (e) =>
    e.name === "SequenceError" && e.index === 1 && e.id === "p2" &&
    e.text === 'Response 2 ("12") is not one of the alternatives' && e.message === `sequence 1 (id "p2"): ${e.text}`);
  // Codes are checked as codes.
  assert.throws(() => sq.score([1, 10], alternatives, { codes: true }), { message: "Response 2 is not a code from 1 to 9" });
  // Integers stand for their digits, as in the other doors.
  assert.deepEqual(sq.score([1, 2, 3, 4], alternatives), sq.score(["1", "2", "3", "4"], alternatives));
});

test("the warnings are the engine's: unused alternatives, missing responses", () => {
  const warnings = [];
  const onWarning = (text) => warnings.push(text);
  const set = Array.from({ length: 100 }, (_, i) => String(1 + (i * 4) % 9));
  sq.score(set, range(0, 9), { onWarning });
  assert.deepEqual(warnings, ["alternative 0 occurs in no sequence: are the alternatives right?"]);
  warnings.length = 0;
  const rows = sq.scoreMany([["1", "2", "3"], ["1", null, "3"], ["2", NaN]], range(1, 9), { onWarning, ids: ["a", "b", "c"] });
  assert.equal(rows[1], null);
  assert.equal(rows[2], null);
  assert.equal(rows[0].N, 3);
  assert.deepEqual(warnings, [`2 sequences not scored: sequence 1 (id "b") and 1 more hold missing responses (the first at position 2)`]);
  assert.throws(() => sq.score(["1", undefined], range(1, 9)), { message: "1 sequence not scored: the sequence holds a missing response (at position 2)" });
});

test("response files are read as the program reads them", () => {
  const bytes = (text) => new TextEncoder().encode(text);
  assert.deepEqual(sq.readItemFile("a.txt", bytes("1\t2\r\n3 4\n5,6")), ["1", "2", "3", "4", "5", "6"]);
  // UTF-16 with its byte order mark.
  const utf16 = new Uint8Array([0xff, 0xfe, 0x37, 0, 0x09, 0, 0x38, 0]);
  assert.deepEqual(sq.readItemFile("u.txt", utf16), ["7", "8"]);
  assert.throws(() => sq.readItemFile("e.txt", new Uint8Array(0)), { message: "'e.txt' is empty" });
  assert.throws(() => sq.readItemFile("long.txt", bytes("1 ".repeat(1001))), { message: "long.txt: More than 1000 responses: the set was not scored" });
});

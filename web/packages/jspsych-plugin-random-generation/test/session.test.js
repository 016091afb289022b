// The paced task's rules with a simulated clock: the schedule against the clock, the beat a key
// belongs to, one response per beat, missed beats of both kinds, practice, keys and their names.

import { test } from "node:test";
import assert from "node:assert/strict";

import { PacedSession, assignKeys, keyName, checkSettings, kLateKeyGrace } from "../src/session.js";

function run(settings, events, { wakeLate = 0 } = {}) {
  let now = 0;
  const s = new PacedSession({ alternatives: ["1", "2", "3"], keys: ["1", "2", "3"], responses: 4, pace: 100, practice: 0, missedBeat: "missing", ...settings }, () => now);
  s.begin();
  const pending = [...events].sort((a, b) => a.delivered - b.delivered);
  let guard = 0;
  while (s.phase !== "finished" && guard++ < 10000) {
    // Wake late by `wakeLate` ms every time; keys are delivered in between.
    const wake = s.nextWake() + wakeLate;
    while (pending.length && pending[0].delivered <= wake) {
      const e = pending.shift();
      now = Math.max(now, e.delivered);
      s.key(e.key, e.at);
    }
    now = Math.max(now, wake);
    s.advance();
  }
  return s;
}

test("beats keep to the clock however late the wake-ups", () => {
  const onTime = run({}, []);
  const late = run({}, [], { wakeLate: 37 });
  assert.deepEqual(onTime.beats.map((b) => b.onset), [0, 100, 200, 300]);
  assert.deepEqual(late.beats.map((b) => b.onset), [0, 100, 200, 300]);
});

test("a key counts for the beat it was pressed in, by its own time, once per beat", () => {
  // Beats start at 100, 200, 300, 400 (one pace after begin).
  const s = run({}, [
    { key: "2", at: 130, delivered: 131 },
    { key: "x", at: 140, delivered: 141 },   // no alternative: logged
    { key: "3", at: 150, delivered: 151 },   // a second response in the beat: not one
    { key: "1", at: 299, delivered: 299 + kLateKeyGrace - 1 }, // delivered late, counts for beat 2
    { key: "ArrowUp", at: 310, delivered: 311 },
    { key: "Enter", at: 470, delivered: 472 },
    { key: "3", at: 480, delivered: 481 },
  ]);
  assert.deepEqual(s.beats.map((b) => b.response), [1, 0, -1, 2]);
  assert.deepEqual(s.beats.map((b) => b.rt), [30, 99, null, 80]);
  assert.deepEqual(s.beats.map((b) => b.invalidKeys), [["x"], [], ["ArrowUp"], ["Enter"]]);
  assert.deepEqual(s.beats.map((b) => b.trial), [1, 2, 3, 4]);
  assert.deepEqual(s.responses(), ["2", "1", "3"]);
});

test("a missed beat is missing, or its response asked again", () => {
  const keys = [{ key: "1", at: 110, delivered: 111 }, { key: "2", at: 310, delivered: 311 }, { key: "3", at: 410, delivered: 411 }, { key: "1", at: 510, delivered: 511 }];
  const missing = run({ missedBeat: "missing" }, keys);
  assert.deepEqual(missing.beats.map((b) => [b.trial, b.response]), [[1, 0], [2, -1], [3, 1], [4, 2]]);
  const repeated = run({ missedBeat: "repeated" }, keys);
  // Trial 2 is asked again after its missed beat; the task ends with 4 responses.
  assert.deepEqual(repeated.beats.map((b) => [b.trial, b.response]), [[1, 0], [2, -1], [2, 1], [3, 2], [4, 0]]);
  assert.equal(repeated.responses().length, 4);
});

test("practice beats run first and are not stored", () => {
  const s = run({ practice: 2, responses: 2 }, [
    { key: "3", at: 110, delivered: 111 },
    { key: "2", at: 310, delivered: 311 },
  ]);
  assert.deepEqual(s.beats.map((b) => [b.trial, b.onset, b.response]), [[1, 0, 1], [2, 100, -1]]);
});

test("keys are assigned and named as the desktop task does", () => {
  assert.deepEqual(assignKeys(["10", "1", "a", "A", "+"]), ["2", "1", "a", "3", "4"]);
  assert.equal(assignKeys(Array.from({ length: 37 }, (_, i) => `x${i}`)), null);
  for (const [pressed, name] of [["A", "a"], ["7", "7"], [",", "Comma"], ["+", "+"], ["ArrowUp", "ArrowUp"], [" ", "?"], ["é", "?"]])
    assert.equal(keyName(pressed), name, pressed);
  const ok = { alternatives: ["1", "2"], keys: ["1", "2"], responses: 10, pace: 1000, practice: 0, missedBeat: "missing" };
  assert.equal(checkSettings(ok), null);
  assert.equal(checkSettings({ ...ok, keys: ["1", "1"] }), "The key 1 stands for two alternatives.");
  assert.equal(checkSettings({ ...ok, alternatives: ["1", "a b"] }), "An alternative is empty or holds a separator.");
});

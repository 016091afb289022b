// What the package's tests share: the module (loaded once per test file), the native scorer
// whose output the module's is compared with, and the project's folders.
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import path from "node:path";

import assert from "node:assert/strict";

import { Sequora } from "../src/index.js";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../../..");
// scripts/test-web.sh builds it and names it; by default the release build's.
export const scorer = process.env.SEQUORA_SCORER || path.join(root, "build/release/cli/sequora-score");
if (!existsSync(scorer)) throw new Error(`no native scorer at ${scorer}: build it, or set SEQUORA_SCORER`);

// The real sequences of the shared data folder, when the machine has it (never copied into the
// project).
export const humanData = path.resolve(root, "../shared/data/human-2015/responses.csv");

export function runScorer(args, options = {}) {
  return execFileSync(scorer, args, { encoding: "utf8", maxBuffer: 1 << 28, stdio: ["ignore", "pipe", "pipe"], ...options });
}

// The scorer's stderr and status for a request it refuses.
export function scorerRefusal(args) {
  try {
    execFileSync(scorer, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
    return null;
  } catch (error) {
    return { status: error.status, stderr: error.stderr };
  }
}

export const load = (options) => Sequora.load(options);

export function range(from, to) {
  return Array.from({ length: to - from + 1 }, (_, i) => String(from + i));
}

// A number as the 32-bit float it stands for.
export const f32 = (x) => Math.fround(x);

// Each member of a score object against the scorer's JSON object of the same set.
export function assertMembersAreTheJsonValues(sq, scores, json, where) {
  for (const entry of sq.catalogue) {
    const name = entry.name;
    if (!(name in scores)) continue;
    if (name === "CouponComplete") {
      assert.equal(scores[name], json.CouponScore !== 0, `${where}: ${name}`);
      continue;
    }
    // The extended indices are members of the object "Extended".
    const holder = entry.results_field === "" && entry.name !== "k" ? json.Extended : json;
    let expected = holder[entry.jsonKey];
    if (entry.jsonIndex >= 0) expected = expected[entry.jsonIndex];
    if (name === "RepetitionGapMode") {
      // The results line's field: the first mode, negative when several share it, 0 for none.
      const modes = json.RepetitionGapModes;
      expected = modes.length === 0 ? 0 : modes.length > 1 ? -modes[0] : modes[0];
    }
    if (name === "Coupon" && json.CouponScore === 0) expected = null;
    if (expected === null || expected === undefined) {
      assert.equal(scores[name], null, `${where}: ${name}`);
    } else if (holder === json.Extended) {
      assert.equal(scores[name], expected, `${where}: ${name}`);  // doubles, exact
    } else {
      assert.equal(f32(scores[name]), f32(expected), `${where}: ${name}`);
      assert.equal(scores[name], f32(scores[name]), `${where}: ${name} is a 32-bit value`);
    }
  }
}


// The Sequora engine in JavaScript: the native engine's own C++ compiled to WebAssembly, behind
// functions in JavaScript habits. Every score, check, message and name comes from the engine
// (web/engine/Engine.cpp over api/), so the values are those of `sequora-score`, bit for bit.
//
//   import { Sequora } from "sequora";
//   const sq = await Sequora.load();
//   const scores = sq.score(["1", "3", "2", ...], ["1", "2", ..., "9"]);
//   scores.RNG;  // the stored 32-bit value, as a number

const kExtended = 1;
const kRegularity = 2;
const kJson = 4;
const kCsv = 8;
const kDone = 0;
const kSequenceRefused = 2;

// A sequence the engine refused, with the program's own text.
export class SequenceError extends Error {
  constructor(text, index, id) {
    super(id === undefined ? text : `sequence ${index}${id === index ? "" : ` (id ${JSON.stringify(id)})`}: ${text}`);
    this.name = "SequenceError";
    this.text = text; // the engine's message alone
    this.index = index; // the sequence's place in the call, from 0
    this.id = id;
  }
}

const isNode = typeof process === "object" && process.versions != null && process.versions.node != null;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Texts as the engine takes them: UTF-8 bytes one after another and the end of each. Encoded in
// one go; where every text is ASCII (the usual case) the ends are the texts' lengths.
function packTexts(texts) {
  const ends = new Uint32Array(texts.length);
  const joined = texts.join("");
  const bytes = encoder.encode(joined);
  if (bytes.length === joined.length) {
    let size = 0;
    for (let i = 0; i < texts.length; ++i) ends[i] = size += texts[i].length;
    return { bytes, ends };
  }
  let size = 0;
  for (let i = 0; i < texts.length; ++i) ends[i] = size += encoder.encode(texts[i]).length;
  return { bytes, ends };
}

// A response or an alternative as a text: a string as it is, an integer as its decimal digits
// (as Python's str() and R's as.character() write it); anything else is a TypeError.
function itemText(item, what) {
  if (typeof item === "string") return item;
  if (typeof item === "number" && Number.isInteger(item)) return String(item);
  if (typeof item === "bigint") return item.toString();
  throw new TypeError(`${what} must be a string or an integer, not ${item === null ? "null" : typeof item}`);
}

function isMissing(item) {
  return item === null || item === undefined || (typeof item === "number" && Number.isNaN(item));
}

function wholeNumber(value, name) {
  if (typeof value === "bigint") return Number(value);
  if (typeof value !== "number" || !Number.isFinite(value) || !Number.isInteger(value))
    throw new TypeError(`${name} must be a whole number, not ${String(value)}`);
  return value;
}

class Engine {
  constructor(module) {
    this.m = module;
  }

  // Copies arrays into the module's memory for one call and frees them after it.
  withBuffers(arrays, call) {
    const pointers = arrays.map((a) => {
      if (a == null) return 0;
      const bytes = Math.max(a.byteLength, 1);
      const p = this.m._malloc(bytes);
      this.m.HEAPU8.set(new Uint8Array(a.buffer, a.byteOffset, a.byteLength), p);
      return p;
    });
    try {
      return call(...pointers);
    } finally {
      for (const p of pointers) if (p) this.m._free(p);
    }
  }

  list(which) {
    const count = this.m._sq_reply_count(which);
    if (count === 0) return [];
    const bytes = this.m._sq_reply_bytes(which);
    const endsAt = this.m._sq_reply_ends(which) >>> 2;
    const ends = this.m.HEAPU32.subarray(endsAt, endsAt + count);
    const all = this.m.HEAPU8.subarray(bytes, bytes + ends[count - 1]);
    const texts = new Array(count);
    // Decoded in one go; where every byte is ASCII (the JSON lines always) the texts are slices.
    const whole = decoder.decode(all);
    let at = 0;
    if (whole.length === all.length) {
      for (let i = 0; i < count; ++i) {
        texts[i] = whole.slice(at, ends[i]);
        at = ends[i];
      }
      return texts;
    }
    for (let i = 0; i < count; ++i) {
      texts[i] = decoder.decode(all.subarray(at, ends[i]));
      at = ends[i];
    }
    return texts;
  }
  messages() {
    return this.list(0);
  }
  outputs() {
    return this.list(1);
  }
  numbers() {
    const count = this.m._sq_reply_number_count();
    const at = this.m._sq_reply_numbers() >>> 3;
    return this.m.HEAPF64.slice(at, at + count);
  }
  codes() {
    const count = this.m._sq_reply_code_count();
    const at = this.m._sq_reply_codes() >>> 1;
    return this.m.HEAP16.slice(at, at + count);
  }
  text(s) {
    return encoder.encode(s);
  }
}

// The catalogue's rows (CatalogueTsv), read once.
function parseCatalogue(tsv) {
  const lines = tsv.split("\n").filter((l) => l.length > 0);
  const header = lines[0].split("\t");
  return lines.slice(1).map((line) => {
    const cells = line.split("\t");
    const row = {};
    header.forEach((name, i) => {
      row[name] = name === "line_decimals" ? Number(cells[i]) : cells[i];
    });
    // "PhiIndex[0]": the key of the scorer's JSON member and the place in its list (-1: none).
    const key = /^(.*?)(?:\[(\d+)\])?$/.exec(row.json_key);
    row.jsonKey = key[1];
    row.jsonIndex = key[2] === undefined ? -1 : Number(key[2]);
    return Object.freeze(row);
  });
}

// Where the scores' values are counts (whole numbers) and flags (true or false).
function kindOf(catalogue) {
  const kinds = new Map();
  for (const row of catalogue) kinds.set(row.name, row.kind);
  return kinds;
}

export class Sequora {
  // Loads the module. options.wasmUrl / options.wasmBinary give the .wasm from elsewhere (a
  // bundler's asset URL, bytes already fetched).
  static async load(options = {}) {
    const name = "sequora-engine";
    const factory = (await import("../dist/sequora-engine.mjs")).default;
    const settings = {};
    if (options.wasmBinary) {
      settings.wasmBinary = options.wasmBinary;
    } else if (options.wasmUrl) {
      settings.locateFile = () => String(options.wasmUrl);
    } else if (isNode) {
      // This emscripten's factory finds no file from an ES module in node: the bytes are read here.
      const { readFile } = await import("node:fs/promises");
      settings.wasmBinary = await readFile(new URL(`../dist/${name}.wasm`, import.meta.url));
    }
    if (isNode && typeof globalThis.crypto === "undefined") {
      globalThis.crypto = (await import("node:crypto")).webcrypto;
    }
    const module = await factory(settings);
    return new Sequora(new Engine(module));
  }

  constructor(engine) {
    this._e = engine;
    const m = engine.m;
    this.version = decoder.decode(m.HEAPU8.subarray(m._sq_version(), m.HEAPU8.indexOf(0, m._sq_version())));
    m._sq_names(0, 0, 0);
    // The score catalogue: one row per column, with its names on every surface.
    this.catalogue = Object.freeze(parseCatalogue(engine.outputs()[0]));
    this._kinds = kindOf(this.catalogue);
    m._sq_names(1, 0, 1);
    this._columnsExtended = engine.outputs();
    m._sq_names(1, 0, 0);
    this._columns = engine.outputs();
    m._sq_names(2, 0, 0);
    // The eighteen scores compared with a baseline, by their CSV names.
    this.comparedScores = Object.freeze(engine.outputs());
    m._sq_names(3, 0, 0);
    this._comparisonColumns = engine.outputs();
  }

  // The names of score()'s members in their order: N, k, the single scores and, with
  // `extended`, the extended indices (the R and Python doors' columns).
  columns(extended = true) {
    return [...(extended ? this._columnsExtended : this._columns)];
  }
  // The members of compare(): BaselineCount, Overall_pct, then <score>_pct and <score>_z.
  comparisonColumns() {
    return [...this._comparisonColumns];
  }

  // One sequence's scores: an object with the catalogue's names (columns(extended)), each the
  // stored value (a 32-bit score as a number, exact); a coupon never completed is null, with
  // CouponComplete false; an extended index without a value is null. Throws the engine's
  // refusal as an Error (its text exactly).
  score(responses, alternatives, options = {}) {
    const missing = this._firstMissing(responses);
    if (missing > 0) throw new Error(this.missingText(1, "the sequence", missing));
    const rows = this._scoreRows([responses], alternatives, options);
    if (rows.error) throw new Error(rows.error.text);
    this._warn(rows.warnings, options);
    return rows.scores[0];
  }

  // Many sequences against one set of alternatives: an array of score objects in their order
  // (null for a sequence holding a missing response: null, undefined or NaN, which is not
  // scored; one warning names the first). Throws a SequenceError (the engine's text, the index
  // and id of the first sequence refused). options.ids gives the sequences' ids; a Map or an
  // object of sequences gives them its keys.
  scoreMany(sequences, alternatives, options = {}) {
    const { ids, list } = idsAndSequences(sequences, options.ids);
    const result = this._scoreRows(list, alternatives, options);
    if (result.error) {
      const i = result.error.index;
      throw new SequenceError(result.error.text, i, ids ? ids[i] : i);
    }
    const warnings = [...result.warnings];
    if (result.missing.count > 0) {
      const i = result.missing.first;
      const name = ids && ids[i] !== i ? `sequence ${i} (id ${JSON.stringify(ids[i])})` : `sequence ${i}`;
      warnings.push(this.missingText(result.missing.count, name, result.missing.position));
    }
    this._warn(warnings, options);
    const out = result.scores;
    if (ids) out.forEach((row, i) => row && Object.defineProperty(row, "id", { value: ids[i], enumerable: false }));
    return out;
  }

  // The scorer's own output of the sequences, as `sequora-score --format json|csv [--extended]`
  // writes it: JSON lines, or the CSV header and rows. options.names are the file names in the
  // "file" member or column (default: the ids, or the positions from 1).
  scorerOutput(sequences, alternatives, options = {}) {
    const format = options.format || "json";
    const { ids, list } = idsAndSequences(sequences, options.ids);
    const names = options.names || list.map((_, i) => String(ids ? ids[i] : i + 1));
    const result = this._scoreRows(list, alternatives, { ...options, output: format === "csv" ? kCsv : kJson, names });
    if (result.error) {
      const i = result.error.index;
      throw new SequenceError(result.error.text, i, ids ? ids[i] : i);
    }
    if (format === "json") return result.outputs.filter((t) => t !== "").map((t) => t + "\n").join("");
    const k = alternatives.length;
    return this.csvHeader(k, options) + result.outputs.join("");
  }

  // The scorer's CSV header for k alternatives (with the extended columns unless extended is
  // false, and with the comparison's columns where options.baseline is true).
  csvHeader(k, options = {}) {
    this._e.m._sq_names(4, k, options.extended === false ? 0 : 1);
    const [header, baseline] = this._e.outputs();
    return options.baseline ? header.slice(0, -2) + baseline + "\r\n" : header;
  }

  // The sets of `sequora-score --random n --iterations iterations [--seed seed]`: arrays of
  // the alternatives given (the same objects), in the order drawn. seed: a whole number 0 to
  // 2^64 - 1 as a number, a BigInt or its digits as a string; without one every set is seeded
  // from the clock, as the scorer does.
  randomSets(n, alternatives, iterations, seed) {
    const texts = alternatives.map((a, i) => itemText(a, `alternative ${i + 1}`));
    n = wholeNumber(n, "n");
    iterations = wholeNumber(iterations, "iterations");
    let seedText = null;
    if (seed !== undefined && seed !== null) {
      if (typeof seed === "boolean") throw new TypeError("seed must be a number, a BigInt or a string of digits");
      seedText = typeof seed === "string" ? seed : Number.isInteger(seed) || typeof seed === "bigint" ? BigInt(seed).toString() : String(seed);
    }
    const e = this._e;
    const alts = packTexts(texts);
    const seedBytes = seedText === null ? null : e.text(seedText);
    const status = e.withBuffers([alts.bytes, alts.ends, seedBytes], (ab, ae, sb) =>
      e.m._sq_random_sets(ab, ae, texts.length, n, iterations, seedBytes ? sb || 1 : 0, seedBytes ? seedBytes.length : 0),
    );
    if (status !== kDone) throw new Error(e.messages()[0]);
    const codes = e.codes();
    const sets = new Array(iterations);
    for (let s = 0; s < iterations; ++s) {
      const set = new Array(n);
      for (let i = 0; i < n; ++i) set[i] = alternatives[codes[s * n + i] - 1];
      sets[s] = set;
    }
    return sets;
  }

  // A baseline: the scores of pseudo-random sets (score objects, as scoreMany gives them), of
  // one or several N and k. Sets whose compared scores are no finite number are left out (a
  // warning says so).
  baseline(scores, options = {}) {
    const rows = this._comparedRows(scores);
    const e = this._e;
    const name = e.text(options.name || "the baseline");
    const handle = e.withBuffers([rows, name], (r, nm) => e.m._sq_baseline_new(r, scores.length, nm, name.length));
    this._warn(e.messages(), options);
    return new Baseline(this, handle, options.name || "the baseline", scores.length);
  }

  // A baseline read from a results file (the lines of `sequora-score --random ... --output`, or
  // of the program's multi-random run), from its bytes; `name` names it in the messages. Lines
  // that are not results lines are skipped, with a warning.
  readBaseline(name, bytes, options = {}) {
    const e = this._e;
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const nameBytes = e.text(name);
    const handle = e.withBuffers([nameBytes, data], (n, d) => e.m._sq_baseline_read(n, nameBytes.length, d, data.length));
    if (!handle) throw new Error(e.messages()[0]);
    this._warn(e.messages(), options);
    return new Baseline(this, handle, name, null);
  }

  // A baseline drawn for sets of n responses over the alternatives: `sets` pseudo-random sets
  // (default 1000) of randomSets(n, alternatives, sets, seed), scored. What the windows'
  // comparison with chance draws.
  drawBaseline(n, alternatives, options = {}) {
    const sets = options.sets ?? 1000;
    const drawn = this.randomSets(n, alternatives, sets, options.seed);
    return this.baseline(this.scoreMany(drawn, alternatives, { extended: false }), options);
  }

  // Scores against a baseline by the rules of `sequora-score --baseline`: only baseline sets of
  // the same N and k count; each of the eighteen compared scores as the results line rounds it;
  // the percentile is the share below plus half the share equal; the z-score's deviation has
  // divisor n - 1 (null where it is 0). Overall_pct answers for the whole set: the share of the
  // baseline's sets whose most extreme score is at least as extreme as this set's. One object
  // for one score object, an array for an array. Throws a SequenceError for a set whose N and k
  // the baseline has no set of.
  compare(scores, baseline) {
    const single = !Array.isArray(scores);
    const list = single ? [scores] : scores;
    const e = this._e;
    const rows = this._comparedRows(list);
    const name = e.text(baseline.name);
    const status = e.withBuffers([rows, name], (r, nm) => e.m._sq_compare(baseline._handle, r, list.length, nm, name.length, 0));
    if (status !== kDone) {
      const i = e.m._sq_reply_index();
      throw new SequenceError(e.messages()[0], i, single ? undefined : list[i]?.id ?? i);
    }
    const numbers = e.numbers();
    const columns = this._comparisonColumns;
    const count = this.comparedScores.length;
    const width = 2 + 2 * count;
    const out = list.map((_, r) => {
      const at = r * width;
      const row = { BaselineCount: numbers[at], Overall_pct: numbers[at + 1] };
      this.comparedScores.forEach((score, s) => {
        row[`${score}_pct`] = numbers[at + 2 + s];
        const z = numbers[at + 2 + count + s];
        row[`${score}_z`] = Number.isNaN(z) ? null : z;
      });
      // In the order of comparisonColumns().
      return Object.fromEntries(columns.map((c) => [c, row[c]]));
    });
    return single ? out[0] : out;
  }

  // The comparison in the scorer's output forms: its JSON members (text to put into a JSON
  // object) or CSV columns (each with its leading comma), one per score object.
  comparisonOutput(scores, baseline, format = "csv") {
    const e = this._e;
    const rows = this._comparedRows(scores);
    const name = e.text(baseline.name);
    const status = e.withBuffers([rows, name], (r, nm) =>
      e.m._sq_compare(baseline._handle, r, scores.length, nm, name.length, format === "csv" ? kCsv : kJson),
    );
    if (status !== kDone) throw new SequenceError(e.messages()[0], e.m._sq_reply_index(), e.m._sq_reply_index());
    return e.outputs();
  }

  // A response set file (kind "responses") or an alternatives file (kind "alternatives") read
  // as the program reads one, from its bytes (a File's arrayBuffer(), fs.readFileSync): its
  // items. Throws the engine's refusal (an empty file, more than 1000 responses or 150
  // alternatives), which names the file.
  readItemFile(name, bytes, kind = "responses") {
    const e = this._e;
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const nameBytes = e.text(name);
    const status = e.withBuffers([nameBytes, data], (n, d) =>
      e.m._sq_read_item_file(n, nameBytes.length, d, data.length, kind === "alternatives" ? 1 : 0),
    );
    if (status !== kDone) throw new Error(e.messages()[0]);
    return e.outputs();
  }

  // The warning about sequences not scored for a missing response, in the engine's words.
  missingText(sequences, name, position) {
    const e = this._e;
    const bytes = e.text(name);
    e.withBuffers([bytes], (b) => e.m._sq_missing_text(sequences, b, bytes.length, position));
    return e.messages()[0];
  }

  _warn(warnings, options) {
    if (!warnings.length) return;
    const report = options.onWarning || ((text) => console.warn(`sequora: ${text}`));
    for (const text of warnings) report(text);
  }

  _firstMissing(responses) {
    for (let i = 0; i < responses.length; ++i) if (isMissing(responses[i])) return i + 1;
    return 0;
  }

  // Scores sequences with the engine: the score objects, the warnings, the outputs, or the
  // first refusal.
  _scoreRows(sequences, alternatives, options) {
    const e = this._e;
    if (!Array.isArray(alternatives) && !(alternatives && typeof alternatives.length === "number"))
      throw new TypeError("alternatives must be an array of strings or integers");
    const altTexts = Array.from(alternatives, (a, i) => itemText(a, `alternative ${i + 1}`));
    const extended = options.extended !== false;
    const regularity = options.regularity !== false;
    const asCodes = options.codes === true;
    const missing = new Int32Array(sequences.length);
    const sequenceEnds = new Uint32Array(sequences.length);
    const texts = [];
    let codes = null;
    let total = 0;
    let missingCount = 0;
    let firstMissing = -1;
    let firstPosition = 0;
    sequences.forEach((seq, s) => {
      if (seq == null || typeof seq.length !== "number" || typeof seq === "string")
        throw new TypeError(`sequence ${s}: responses must be an array, not ${seq === null ? "null" : typeof seq}`);
      const at = this._firstMissing(seq);
      if (at > 0) {
        missing[s] = at;
        if (missingCount++ === 0) {
          firstMissing = s;
          firstPosition = at;
        }
      } else {
        total += seq.length;
      }
      sequenceEnds[s] = total;
    });
    if (asCodes) {
      codes = new Int16Array(Math.max(total, 1));
      let at = 0;
      sequences.forEach((seq, s) => {
        if (missing[s]) return;
        for (let i = 0; i < seq.length; ++i) {
          const v = seq[i];
          if (typeof v !== "number" || !Number.isInteger(v))
            throw new TypeError(`sequence ${s}: response ${i + 1} must be an integer code, not ${typeof v}`);
          codes[at++] = v >= 1 && v <= 150 ? v : 0;
        }
      });
    } else {
      sequences.forEach((seq, s) => {
        if (missing[s]) return;
        for (let i = 0; i < seq.length; ++i) texts.push(itemText(seq[i], `sequence ${s}: response ${i + 1}`));
      });
    }
    const alts = packTexts(altTexts);
    const responses = packTexts(texts);
    const names = options.names ? packTexts(options.names.map(String)) : null;
    const flags = (extended ? kExtended : 0) | (regularity ? kRegularity : 0) | (options.output || 0);
    const status = e.withBuffers(
      [alts.bytes, alts.ends, responses.bytes, responses.ends, codes, sequenceEnds, missing, names?.bytes, names?.ends],
      (ab, ae, rb, re, c, se, mi, nb, ne) =>
        e.m._sq_score(ab, ae, altTexts.length, rb, re, asCodes ? c : 0, se, mi, sequences.length, names ? nb || 1 : 0, names ? ne : 0, flags),
    );
    if (status !== kDone) {
      const index = status === kSequenceRefused ? e.m._sq_reply_index() : -1;
      if (index < 0) throw new Error(e.messages()[0]);
      return { error: { text: e.messages()[0], index } };
    }
    const numbers = e.numbers();
    const columns = extended ? this._columnsExtended : this._columns;
    const width = columns.length;
    const scores = new Array(sequences.length);
    for (let s = 0; s < sequences.length; ++s) {
      if (missing[s]) {
        scores[s] = null;
        continue;
      }
      const row = {};
      for (let c = 0; c < width; ++c) {
        const value = numbers[s * width + c];
        const name = columns[c];
        row[name] = this._kinds.get(name) === "flag" ? value === 1 : Number.isNaN(value) ? null : value;
      }
      scores[s] = row;
    }
    return {
      scores,
      warnings: e.messages(),
      outputs: options.output ? e.outputs() : [],
      missing: { count: missingCount, first: firstMissing, position: firstPosition },
    };
  }

  // N, k and the 18 stored compared scores of each score object (a coupon never completed as
  // 0, as the results line holds it), for the engine.
  _comparedRows(scores) {
    const width = 2 + this.comparedScores.length;
    const rows = new Float64Array(scores.length * width);
    scores.forEach((row, r) => {
      if (row == null) throw new TypeError(`scores ${r} is missing (a sequence that was not scored)`);
      rows[r * width] = row.N;
      rows[r * width + 1] = row.k;
      this.comparedScores.forEach((name, s) => {
        let value = row[name];
        if (name === "Coupon" && (value === null || value === undefined) && row.CouponComplete === false) value = 0;
        rows[r * width + 2 + s] = value === null || value === undefined ? NaN : value;
      });
    });
    return rows;
  }
}

// A baseline in the module's memory: its sets' compared scores by N and k.
export class Baseline {
  constructor(sequora, handle, name, sets) {
    this._sq = sequora;
    this._handle = handle;
    this.name = name;
    this.sets = sets;
  }

  // One compared score's values among the baseline sets of N and k, with the histogram the
  // windows draw (bins of one width, `marked` inside them): { count, mean, deviation, values,
  // histogram: { first, width, counts, markedPoint, labelStart, labelDecimals } }; null when the
  // baseline has no set of that N and k.
  distribution(score, n, k, marked = NaN) {
    const e = this._sq._e;
    const index = this._sq.comparedScores.indexOf(score);
    if (index < 0) throw new RangeError(`${score} is not one of the compared scores`);
    if (e.m._sq_distribution(this._handle, n, k, index, marked) !== kDone) return null;
    const x = e.numbers();
    const bins = x[8];
    return {
      count: x[0],
      mean: x[1],
      deviation: x[2],
      histogram: {
        first: x[3],
        width: x[4],
        markedPoint: x[5],
        labelStart: x[6],
        labelDecimals: x[7],
        counts: Array.from(x.subarray(9, 9 + bins)),
      },
      values: x.subarray(9 + bins),
    };
  }

  // Frees the baseline's memory in the module.
  free() {
    if (this._handle) this._sq._e.m._sq_baseline_free(this._handle);
    this._handle = 0;
  }
}

// The sequences of a call and their ids: an array (ids from options, else none), a Map or a
// plain object of sequences (its keys).
function idsAndSequences(sequences, ids) {
  if (sequences instanceof Map) return { ids: [...sequences.keys()], list: [...sequences.values()] };
  if (!Array.isArray(sequences) && sequences && typeof sequences === "object" && typeof sequences.length !== "number")
    return { ids: Object.keys(sequences), list: Object.values(sequences) };
  const list = Array.from(sequences);
  if (ids && ids.length !== list.length) throw new RangeError(`${ids.length} ids for ${list.length} sequences`);
  return { ids: ids ? [...ids] : null, list };
}

export default Sequora;

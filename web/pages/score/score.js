// The scoring page: response files, a long-format CSV or a pasted sequence, scored in the page by
// the Sequora engine; the results table with the scorer's CSV columns, the comparison with chance
// (pseudo-random sets of each N drawn here), histograms, and the CSV and JSON the scorer writes
// with --extended and a baseline. Nothing is sent anywhere.

import { Sequora } from "sequora";

import { comparisonTable, download, escapeHtml, histograms } from "../results.js";

const sq = await Sequora.load();
window.sequora = sq; // for the browser tests
const $ = (id) => document.getElementById(id);
$("version").textContent = `engine ${sq.version}`;

// The sequences loaded: { name, responses }.
let sequences = [];
let csvTable = null; // a long-format CSV waiting for its columns: { name, header, rows }
let scored = null; // the last results: { alternatives, rows, comparisons, baselines, csv, json }
let baselineFile = null; // a results file chosen as the baseline: { name, bytes }

$("baseline-file").addEventListener("change", async (event) => {
  const file = event.target.files[0];
  baselineFile = file ? { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) } : null;
  $("baseline-name").textContent = file ? file.name : "none: random sets are drawn";
});

const presets = {
  "1-9": "1 2 3 4 5 6 7 8 9",
  "0-9": "0 1 2 3 4 5 6 7 8 9",
  "A-Z": "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z",
};

function alternatives() {
  const preset = $("preset").value;
  if (preset === "data") {
    const seen = [...new Set(sequences.flatMap((s) => s.responses))];
    const numeric = seen.every((x) => /^-?\d+$/.test(x));
    return seen.sort(numeric ? (a, b) => Number(a) - Number(b) : undefined);
  }
  return $("alternatives").value.split(/[\s,;]+/).filter(Boolean);
}

$("preset").addEventListener("change", () => {
  const preset = $("preset").value;
  if (presets[preset]) $("alternatives").value = presets[preset];
  if (preset === "data") $("alternatives").value = alternatives().join(" ");
});
$("alternatives").addEventListener("input", () => ($("preset").value = "custom"));
$("alternatives-file").addEventListener("change", async (event) => {
  const file = event.target.files[0];
  if (!file) return;
  try {
    const items = sq.readItemFile(file.name, new Uint8Array(await file.arrayBuffer()), "alternatives");
    $("alternatives").value = items.join(" ");
    $("preset").value = "custom";
  } catch (error) {
    showMessages([error.message], "error");
  }
});

// RFC 4180 CSV (quoted fields, doubled quotes, CR LF or LF), or tab-separated.
function parseDelimited(text) {
  const delimiter = text.split(/\r?\n/, 1)[0].includes("\t") && !text.split(/\r?\n/, 1)[0].includes(",") ? "\t" : ",";
  const rows = [];
  let row = [];
  let field = "";
  let quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; ++i; }
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === delimiter) { row.push(field); field = ""; }
    else if (c === "\n" || c === "\r") {
      if (c === "\r" && text[i + 1] === "\n") ++i;
      row.push(field); rows.push(row); row = []; field = "";
    } else field += c;
  }
  if (field !== "" || row.length) { row.push(field); rows.push(row); }
  return rows.filter((r) => r.length > 1 || r[0] !== "");
}

function guessColumn(header, names, fallback) {
  const at = header.findIndex((h) => names.includes(h.trim().toLowerCase()));
  return at >= 0 ? at : fallback;
}

function offerCsv(name, text) {
  const rows = parseDelimited(text);
  const header = rows[0];
  csvTable = { name, header, rows: rows.slice(1) };
  const options = header.map((h, i) => `<option value="${i}">${escapeHtml(h || `column ${i + 1}`)}</option>`).join("");
  $("csv-id").innerHTML = `<option value="-1">(all rows are one sequence)</option>${options}`;
  $("csv-response").innerHTML = options;
  $("csv-order").innerHTML = `<option value="-1">(the rows' order)</option>${options}`;
  $("csv-id").value = String(guessColumn(header, ["participant", "id", "subject", "sequence", "pp"], -1));
  $("csv-response").value = String(guessColumn(header, ["response", "responses", "value", "key"], header.length - 1));
  $("csv-order").value = String(guessColumn(header, ["trial", "order", "position", "index"], -1));
  $("csv-columns").hidden = false;
  applyCsv();
}

function applyCsv() {
  if (!csvTable) return;
  const id = Number($("csv-id").value);
  const response = Number($("csv-response").value);
  const order = Number($("csv-order").value);
  const groups = new Map();
  csvTable.rows.forEach((row, i) => {
    const key = id < 0 ? csvTable.name : row[id];
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push({ at: order < 0 ? i : Number(row[order]), response: (row[response] ?? "").trim() });
  });
  sequences = sequences.filter((s) => !s.fromCsv);
  for (const [key, rows] of groups) {
    rows.sort((a, b) => a.at - b.at);
    sequences.push({ name: String(key), responses: rows.map((r) => r.response), fromCsv: true });
  }
  showLoaded();
}
for (const id of ["csv-id", "csv-response", "csv-order"]) $(id).addEventListener("change", applyCsv);

async function addFiles(files) {
  const problems = [];
  for (const file of files) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (/\.(csv|tsv)$/i.test(file.name)) {
      offerCsv(file.name, new TextDecoder().decode(bytes));
      continue;
    }
    try {
      sequences.push({ name: file.name, responses: sq.readItemFile(file.name, bytes) });
    } catch (error) {
      problems.push(error.message);
    }
  }
  showLoaded();
  if (problems.length) showMessages(problems, "error");
}

function showLoaded() {
  const total = sequences.reduce((n, s) => n + s.responses.length, 0);
  $("loaded").textContent = sequences.length
    ? `${sequences.length} sequence${sequences.length === 1 ? "" : "s"} loaded, ${total} responses.`
    : "";
  if ($("preset").value === "data") $("alternatives").value = alternatives().join(" ");
}

const drop = $("drop");
drop.addEventListener("dragover", (e) => { e.preventDefault(); drop.classList.add("over"); });
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", (e) => { e.preventDefault(); drop.classList.remove("over"); addFiles([...e.dataTransfer.files]); });
$("files").addEventListener("change", (e) => addFiles([...e.target.files]));
$("paste-add").addEventListener("click", () => {
  const text = $("paste").value;
  if (!text.trim()) return;
  // A pasted sequence is cut as a response file is (the program's reader).
  const responses = sq.readItemFile("pasted", new TextEncoder().encode(text));
  sequences.push({ name: `pasted-${sequences.filter((s) => s.name.startsWith("pasted")).length + 1}`, responses });
  $("paste").value = "";
  showLoaded();
});

function showMessages(texts, kind = "warning") {
  $("messages").innerHTML = texts.map((t) => `<div class="${kind}">${escapeHtml(t)}</div>`).join("");
}

// The scorer's CSV as a table.
function renderTable(csv) {
  const lines = csv.trim().split("\r\n").map((l) => l.split(","));
  const [header, ...rows] = lines;
  $("results-table").innerHTML =
    `<thead><tr>${header.map((h) => `<th>${escapeHtml(h)}</th>`).join("")}</tr></thead>` +
    `<tbody>${rows.map((r) => `<tr>${r.map((c) => `<td>${escapeHtml(c)}</td>`).join("")}</tr>`).join("")}</tbody>`;
}

function showAgainst() {
  if (!scored) return;
  const i = Number($("chosen").value);
  const row = scored.rows[i];
  const box = $("against");
  const baseline = scored.baselines.get(row.N);
  const comparison = scored.comparisons[i];
  box.innerHTML = `
    <div class="summary">
      <div class="figure"><div class="value" id="overall">${comparison.Overall_pct.toFixed(1)} %</div>
        <div class="label">of ${comparison.BaselineCount} random sets are at least as extreme in their most extreme score</div></div>
      <div class="figure"><div class="value">${row.N}</div><div class="label">responses over ${row.k} alternatives</div></div>
    </div>
    ${comparisonTable(sq, row, comparison)}
    <h2>Histograms of the random sets</h2>`;
  box.append(histograms(sq, baseline, row, ["R", "RNG", "RNG2", "NSQ", "TPI", "Runs", "AdjacencyCombined", "RepetitionGapMean", "Phi2"]));
}
$("chosen").addEventListener("change", showAgainst);

$("score").addEventListener("click", () => {
  $("messages").innerHTML = "";
  if (!sequences.length) {
    showMessages(["Load or paste some sequences first."], "error");
    return;
  }
  const alts = alternatives();
  const extended = $("extended").checked;
  const sets = Number($("sets").value);
  const seed = $("seed").value.trim() || undefined;
  const warnings = [];
  const onWarning = (text) => warnings.push(text);
  const names = sequences.map((s) => s.name);
  try {
    const rows = sq.scoreMany(sequences.map((s) => s.responses), alts, { extended, ids: names, onWarning });
    if (scored) for (const b of new Set(scored.baselines.values())) b.free();
    const baselines = new Map();
    if (baselineFile) {
      // The researcher's own baseline: the results lines of a multi-random run.
      const read = sq.readBaseline(baselineFile.name, baselineFile.bytes, { onWarning });
      for (const n of new Set(rows.map((r) => r.N))) baselines.set(n, read);
    } else {
      for (const n of new Set(rows.map((r) => r.N))) baselines.set(n, sq.drawBaseline(n, alts, { sets, seed }));
    }
    const comparisons = rows.map((r) => sq.compare(r, baselines.get(r.N)));
    const csvRows = sq.scorerOutput(sequences.map((s) => s.responses), alts, { format: "csv", extended, names, onWarning: () => {} }).split("\r\n").slice(1, -1);
    const jsonLines = sq.scorerOutput(sequences.map((s) => s.responses), alts, { format: "json", extended, names, onWarning: () => {} }).trim().split("\n");
    const comparisonCsv = rows.map((r) => sq.comparisonOutput([r], baselines.get(r.N), "csv")[0]);
    const comparisonJson = rows.map((r) => sq.comparisonOutput([r], baselines.get(r.N), "json")[0]);
    const csv = sq.csvHeader(alts.length, { extended, baseline: true }) + csvRows.map((row, i) => row + comparisonCsv[i] + "\r\n").join("");
    const json = jsonLines.map((line, i) => `${line.slice(0, -1)},${comparisonJson[i]}}\n`).join("");
    scored = { rows, comparisons, baselines, csv, json };
    window.scored = { csv, json }; // for the browser tests
    renderTable(sq.scorerOutput(sequences.map((s) => s.responses), alts, { format: "csv", extended, names, onWarning: () => {} }));
    $("output-note").textContent = `${rows.length} sequence${rows.length === 1 ? "" : "s"} scored against ${alts.length} alternatives; ` +
      (baselineFile ? `each compared with the lines of its N and k in ${baselineFile.name}.`
        : `each compared with ${sets} pseudo-random sets of its N${seed ? ` (seed ${seed})` : ""}.`) +
      " The downloads hold the comparison's columns too.";
    $("chosen").innerHTML = names.map((n, i) => `<option value="${i}">${escapeHtml(n)}</option>`).join("");
    $("output").hidden = false;
    showAgainst();
    if (warnings.length) showMessages(warnings);
    document.body.dataset.scored = String(rows.length);
  } catch (error) {
    // A sequence refused is named as the scorer names a file: its name, then the engine's text.
    showMessages([error.name === "SequenceError" ? `${error.id}: ${error.text}` : error.message], "error");
    document.body.dataset.scored = "error";
  }
});

$("download-csv").addEventListener("click", () => scored && download("sequora-scores.csv", scored.csv));
$("download-json").addEventListener("click", () => scored && download("sequora-scores.jsonl", scored.json, "application/x-ndjson"));
document.body.dataset.ready = "true";

// A complete online study of the paced random generation task: a welcome screen, the task's
// instructions, practice beats and 100 responses at one per second, then the participant's
// scores against chance (a baseline of pseudo-random sets drawn in the page), with histograms
// and the data as CSV. Everything is computed in the browser by the Sequora engine.
//
// For tests and trials: ?pace=50&responses=20&practice=2&seed=7&buttons=1 change the task.

import { initJsPsych } from "jspsych";
import { Sequora } from "sequora";
import RandomGeneration from "@sequora/jspsych-plugin-random-generation";

import { comparisonTable, csvField, download, escapeHtml, histograms } from "../results.js";

const query = new URLSearchParams(location.search);
const number = (name, fallback) => (query.has(name) ? Number(query.get(name)) : fallback);
const alternatives = ["1", "2", "3", "4", "5", "6", "7", "8", "9"];
// The seed of the baseline: given, or drawn now, and kept with the data so that the comparison
// can be drawn again.
const seed = query.get("seed") ?? String(crypto.getRandomValues(new Uint32Array(1))[0]);
const settings = {
  responses: number("responses", 100),
  pace: number("pace", 1000),
  practice: number("practice", 5),
  buttons: query.get("buttons") === "1",
};

function minutes({ practice, responses, pace }) {
  const m = Math.max(1, Math.round(((practice + responses) * pace) / 60000));
  return m === 1 ? "a minute" : `${m} minutes`;
}

const sq = await Sequora.load();
window.sequora = sq; // for the browser tests

const jsPsych = initJsPsych({
  display_element: document.getElementById("study"),
  on_finish: () => showResults(jsPsych.data.get().filter({ trial_type: "random-generation" }).values()[0]),
});

const welcome = {
  type: jsPsychHtmlButtonResponse,
  stimulus: `
    <div class="page" style="text-align:left">
      <h1>Random generation</h1>
      <p class="lead">This short task asks you to make up a random sequence of the digits 1 to 9, one digit at every beat.
      It takes about ${minutes(settings)}.</p>
      <p>You will hear a short tone and see a circle light up at every beat. Use the number keys of your keyboard${settings.buttons ? ", or the buttons on the screen" : ""}.
      Please turn your sound on and keep this window in front until the end.</p>
      <p class="note">Your responses stay in this browser: the scores are computed on this page and nothing is sent anywhere.</p>
    </div>`,
  choices: ["Continue"],
};

const task = {
  type: RandomGeneration,
  alternatives,
  responses: settings.responses,
  pace: settings.pace,
  practice: settings.practice,
  buttons: settings.buttons,
  signal: "tone and flash",
  missed_beat: "missing",
  score: true,
  sequora: () => sq,
  baseline_sets: 1000,
  baseline_seed: seed,
};

jsPsych.run([welcome, task]);

// The results page: the main figures, the table of the compared scores against chance, the
// histograms of six of them, and the downloads.
function showResults(data) {
  const root = document.getElementById("study");
  const missed = data.missed_beats.length;
  const answered = data.rt.filter((t) => t !== null);
  const meanRt = answered.length ? answered.reduce((a, b) => a + b, 0) / answered.length : null;
  root.innerHTML = `
    <header class="bar"><span class="name">Sequora</span><span class="what">Random generation · your results</span></header>
    <main class="page" id="results">
      <h1>Your sequence against chance</h1>
      <p class="lead">Each score of your ${data.responses.length} responses is compared with ${data.comparison?.BaselineCount ?? 0} sequences of the same length
      drawn by a pseudo-random generator: the percentile says where your value stands among theirs.</p>
      <div class="summary">
        <div class="figure"><div class="value" id="overall">${data.comparison ? data.comparison.Overall_pct.toFixed(1) + " %" : "–"}</div>
          <div class="label">of the random sequences are at least as extreme in their most extreme score (overall)</div></div>
        <div class="figure"><div class="value">${data.responses.length}</div><div class="label">responses given, ${missed} beat${missed === 1 ? "" : "s"} missed</div></div>
        <div class="figure"><div class="value">${meanRt === null ? "–" : Math.round(meanRt) + " ms"}</div><div class="label">mean response time from the beat</div></div>
      </div>
      <div id="detail"></div>
      <div class="actions">
        <button id="download-beats">Download the data (CSV)</button>
        <button id="download-scores" class="secondary">Download the scores (CSV)</button>
      </div>
      <p class="note">Percentiles near 0 or 100 mean that few random sequences score like yours. The overall value answers for all
      scores at once: below 5 % for about one random sequence in twenty. Baseline seed ${escapeHtml(seed)}; Sequora ${escapeHtml(sq.version)}.</p>
    </main>`;
  const detail = root.querySelector("#detail");
  if (!data.scores) {
    detail.innerHTML = `<p class="error">${escapeHtml(data.score_error ?? "The responses could not be scored.")}</p>`;
  } else {
    detail.innerHTML = `<h2>Scores</h2>${comparisonTable(sq, data.scores, data.comparison)}<h2>Where your values stand</h2>`;
    const baseline = sq.drawBaseline(data.responses.length, alternatives, { sets: 1000, seed });
    detail.append(histograms(sq, baseline, data.scores, ["R", "RNG", "RNG2", "TPI", "Runs", "Phi2"]));
    baseline.free();
  }
  root.querySelector("#download-beats").addEventListener("click", () => download("random-generation-beats.csv", beatsCsv(data)));
  root.querySelector("#download-scores").addEventListener("click", () => download("random-generation-scores.csv", scoresCsv(data)));
  document.body.dataset.finished = "true";
}

// One row per stored beat.
function beatsCsv(data) {
  const rows = ["beat,trial,onset_ms,response,key,rt_ms,invalid_keys"];
  for (const b of data.beats)
    rows.push([b.beat, b.trial, b.onset.toFixed(3), b.response, b.key, b.rt === null ? "" : b.rt.toFixed(3), b.invalid_keys.join(" ")].map(csvField).join(","));
  return rows.join("\r\n") + "\r\n";
}

// The scorer's CSV row of the set (with the extended indices), and the comparison's columns.
function scoresCsv(data) {
  if (!data.scores) return "";
  const header = sq.csvHeader(alternatives.length, { baseline: true });
  const row = sq.scorerOutput([data.responses], alternatives, { format: "csv", names: ["participant"] }).split("\r\n")[1];
  const baseline = sq.drawBaseline(data.responses.length, alternatives, { sets: 1000, seed });
  const columns = sq.comparisonOutput([data.scores], baseline, "csv")[0];
  baseline.free();
  return header + row + columns + "\r\n";
}

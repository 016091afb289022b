// jsPsych 8 plugin: the paced random generation task, with Sequora's scores when asked.
// The beats and keys follow the desktop program's paced task (src/session.js holds the rules);
// this file draws the beats (tone through Web Audio, flash, or both), passes the keys or button
// presses in with their own timestamps, and hands the data to jsPsych.

import { ParameterType } from "jspsych";

import { PacedSession, assignKeys, checkSettings } from "./session.js";

const version = "1.0.0";

const kDigits = ["1", "2", "3", "4", "5", "6", "7", "8", "9"];

// The desktop task's default instructions.
function defaultInstructions(practice, buttons) {
  const act = buttons ? "press the button of one of them" : "press the key of one of them";
  let text =
    "<p>In this task you make up a random sequence from the responses shown at the bottom of the screen.</p>" +
    `<p>At every beat, ${act}. Try to make the sequence as random as possible, as if you drew each response ` +
    "from a hat and put it back: every response equally likely, whatever came before. Give one response for " +
    "every beat and keep to the pace; do not count or follow a pattern.</p>";
  if (practice > 0) text += `<p>The first ${practice} beats are practice; the task then goes on without a break.</p>`;
  return text;
}

const info = {
  name: "random-generation",
  version,
  parameters: {
    /** The response alternatives, in their order (what the participant chooses from). */
    alternatives: { type: ParameterType.STRING, array: true, default: kDigits },
    /** One key per alternative (a digit or lower-case letter); empty: each digit or letter is its
     * own key, every other alternative gets the first free key of 1-9, 0, a-z (as the desktop task). */
    keys: { type: ParameterType.STRING, array: true, default: [] },
    /** On-screen buttons, one per alternative, for a mouse or a touch screen (keys still count). */
    buttons: { type: ParameterType.BOOL, default: false },
    /** Responses to collect (1 to 1000): the stored beats, or with missed_beat "repeated" the
     * responses given. */
    responses: { type: ParameterType.INT, default: 100 },
    /** Milliseconds from one beat to the next (50 to 10000; the desktop task takes 250 to 10000). */
    pace: { type: ParameterType.INT, default: 1000 },
    /** What marks a beat: "tone and flash", "flash" or "tone" (a 60 ms tone of 1000 Hz with 5 ms
     * ramps, made with Web Audio). Where the page cannot play audio the flash paces every beat. */
    signal: { type: ParameterType.SELECT, options: ["tone and flash", "flash", "tone"], default: "tone and flash" },
    /** Practice beats before the stored ones (0 to 100): run like the others, not stored. */
    practice: { type: ParameterType.INT, default: 0 },
    /** The text shown before the beats (HTML); null: the desktop task's default text. */
    instructions: { type: ParameterType.HTML_STRING, default: null },
    /** The prompt under the instructions; null: "Press Space to begin" (with buttons, a Begin
     * button; a tap anywhere on the instructions begins). */
    start_prompt: { type: ParameterType.HTML_STRING, default: null },
    /** A beat without a response: "missing" (recorded, the next beat asks for the next
     * response) or "repeated" (recorded, and the response asked for again at the next beat). */
    missed_beat: { type: ParameterType.SELECT, options: ["missing", "repeated"], default: "missing" },
    /** Show each alternative with its key at the bottom of the screen. */
    show_keys: { type: ParameterType.BOOL, default: true },
    /** Score the responses with Sequora at the end (needs `sequora`). */
    score: { type: ParameterType.BOOL, default: false },
    /** A function that gives the loaded Sequora engine (`const sq = await Sequora.load()` of the
     * npm package sequora; then `sequora: () => sq`). A function, because jsPsych copies a trial's
     * parameters deeply, which the engine's memory must not be. */
    sequora: { type: ParameterType.FUNCTION, default: null },
    /** The extended indices among the scores. */
    extended: { type: ParameterType.BOOL, default: true },
    /** Pseudo-random sets of the participant's N drawn in the page as the baseline of the
     * comparison with chance (100 to 100000); 0: no comparison. */
    baseline_sets: { type: ParameterType.INT, default: 1000 },
    /** The seed of that draw (a whole number 0 to 2^64 - 1, as digits); null: from the clock. */
    baseline_seed: { type: ParameterType.STRING, default: null },
  },
  data: {
    /** The responses given, in order: the set that is scored (missed beats left out). */
    responses: { type: ParameterType.STRING, array: true },
    /** Every stored beat: { trial, beat, onset, response, key, rt, invalid_keys }. onset: the
     * scheduled onset in ms from the first stored beat's; rt: from the beat's scheduled onset to
     * the key's (or button's) own event time, null for a missed beat; invalid_keys: the keys of
     * no alternative pressed during the beat, by name. */
    beats: { type: ParameterType.COMPLEX, array: true },
    /** The scheduled onset of the first stored beat on the page's clock (performance.now(),
     * ms), to line the beats up with other records of the page. */
    first_onset: { type: ParameterType.FLOAT },
    /** The scheduled onsets of the stored beats (ms from the first). */
    onsets: { type: ParameterType.FLOAT, array: true },
    /** The response time of each stored beat (ms from its onset; null when missed). */
    rt: { type: ParameterType.FLOAT, array: true },
    /** The beats (from 1) that were missed. */
    missed_beats: { type: ParameterType.INT, array: true },
    /** The keys of no alternative pressed during the stored beats, in order, by name. */
    invalid_keys: { type: ParameterType.STRING, array: true },
    /** The alternatives and their keys, the pace and the practice beats of the trial. */
    alternatives: { type: ParameterType.STRING, array: true },
    keys: { type: ParameterType.STRING, array: true },
    pace: { type: ParameterType.INT },
    practice: { type: ParameterType.INT },
    missed_beat: { type: ParameterType.STRING },
    /** How late the page showed the beats (ms after the scheduled onsets): the largest and the
     * mean, over the stored beats. A late presentation never moves the beats after it. */
    max_presentation_delay: { type: ParameterType.FLOAT },
    mean_presentation_delay: { type: ParameterType.FLOAT },
    /** Whether the tone could be played (false: the flash paced). */
    tone_played: { type: ParameterType.BOOL },
    /** The Sequora scores of the responses, by the catalogue's names (score: true); null when
     * they could not be scored, with score_error the engine's reason. */
    scores: { type: ParameterType.OBJECT },
    score_error: { type: ParameterType.STRING },
    /** The comparison with the baseline drawn in the page: BaselineCount, Overall_pct,
     * <score>_pct and <score>_z (baseline_sets > 0). */
    comparison: { type: ParameterType.OBJECT },
  },
  // From the package's CITATION.cff.
  citations: {
    apa: "The Sequora developers. (2026). Sequora: scores of randomness for response sequences (Version 1.0.0) [Computer software]. ",
    bibtex: "@software{sequora, title = {Sequora: scores of randomness for response sequences}, author = {{The Sequora developers}}, year = {2026}, version = {1.0.0}}",
  },
};

// A 60 ms tone of 1000 Hz rising and falling over 5 ms (the desktop task's), at a time of the
// audio clock.
function scheduleTone(context, at) {
  const oscillator = context.createOscillator();
  const gain = context.createGain();
  oscillator.frequency.value = 1000;
  gain.gain.setValueAtTime(0, at);
  gain.gain.linearRampToValueAtTime(0.5, at + 0.005);
  gain.gain.setValueAtTime(0.5, at + 0.055);
  gain.gain.linearRampToValueAtTime(0, at + 0.06);
  oscillator.connect(gain).connect(context.destination);
  oscillator.start(at);
  oscillator.stop(at + 0.065);
}

// The trial's data from a finished session.
function dataOf(session, trial, settings, delays, tonePlayed) {
  const beats = session.beats.map((b) => ({
    trial: b.trial,
    beat: b.beat,
    onset: b.onset,
    response: b.response >= 0 ? settings.alternatives[b.response] : null,
    key: b.response >= 0 ? settings.keys[b.response] : null,
    rt: b.rt,
    invalid_keys: b.invalidKeys,
  }));
  const responses = session.responses();
  const data = {
    responses,
    beats,
    first_onset: session.firstStoredOnset >= 0 ? session.firstStoredOnset : null,
    onsets: beats.map((b) => b.onset),
    rt: beats.map((b) => b.rt),
    missed_beats: beats.filter((b) => b.response === null).map((b) => b.beat),
    invalid_keys: beats.flatMap((b) => b.invalid_keys),
    alternatives: settings.alternatives,
    keys: settings.keys,
    pace: settings.pace,
    practice: settings.practice,
    missed_beat: settings.missedBeat,
    max_presentation_delay: delays.length ? Math.max(...delays) : null,
    mean_presentation_delay: delays.length ? delays.reduce((a, b) => a + b, 0) / delays.length : null,
    tone_played: tonePlayed,
  };
  if (trial.score) {
    const sq = trial.sequora();
    data.scores = null;
    data.score_error = null;
    data.comparison = null;
    try {
      data.scores = sq.score(responses, settings.alternatives, { extended: trial.extended, onWarning: () => {} });
      if (trial.baseline_sets > 0) {
        const baseline = sq.drawBaseline(responses.length, settings.alternatives, {
          sets: trial.baseline_sets,
          seed: trial.baseline_seed ?? undefined,
        });
        try {
          data.comparison = sq.compare(data.scores, baseline);
        } finally {
          baseline.free();
        }
      }
    } catch (error) {
      data.score_error = error.message;
    }
  }
  return data;
}

class RandomGenerationPlugin {
  static info = info;

  constructor(jsPsych) {
    this.jsPsych = jsPsych;
  }

  trial(display_element, trial) {
    const alternatives = trial.alternatives.map(String);
    const keys = trial.keys && trial.keys.length ? trial.keys.map((k) => String(k).toLowerCase()) : assignKeys(alternatives);
    const settings = {
      alternatives,
      keys,
      responses: trial.responses,
      pace: trial.pace,
      practice: trial.practice,
      missedBeat: trial.missed_beat,
    };
    const problem = checkSettings(settings);
    if (problem) throw new Error(`random-generation: ${problem}`);
    if (trial.score && !trial.sequora) throw new Error("random-generation: score needs a loaded Sequora engine (sequora)");

    const clock = () => performance.now();
    const session = new PacedSession(settings, clock);
    const wantsTone = trial.signal !== "flash";
    const wantsFlash = trial.signal !== "tone";
    let audio = null;
    let toneScheduledFor = -1;
    const delays = [];
    let timer = 0;
    let flashTimer = 0;
    let end = () => {};

    display_element.innerHTML = `
      <div class="sequora-rg" data-phase="instructions">
        <div class="sequora-rg-instructions">
          ${trial.instructions ?? defaultInstructions(trial.practice, trial.buttons)}
          <p class="sequora-rg-prompt">${trial.start_prompt ?? (trial.buttons ? '<button type="button" class="sequora-rg-start">Begin</button>' : "Press <kbd>Space</kbd> to begin")}</p>
        </div>
        <div class="sequora-rg-stage">
          <div class="sequora-rg-label" aria-live="polite"></div>
          <div class="sequora-rg-circle" role="presentation"></div>
        </div>
        ${trial.show_keys || trial.buttons ? `<div class="sequora-rg-keys">${alternatives
          .map((a, i) => trial.buttons
            ? `<button type="button" class="sequora-rg-button" data-index="${i}"><span class="sequora-rg-alt">${escapeHtml(a)}</span>${a !== keys[i] ? `<span class="sequora-rg-key">${keys[i]}</span>` : ""}</button>`
            : `<span class="sequora-rg-keycap"><span class="sequora-rg-alt">${escapeHtml(a)}</span>${a !== keys[i] ? `<kbd>${keys[i]}</kbd>` : ""}</span>`)
          .join("")}</div>` : ""}
      </div>`;
    const root = display_element.querySelector(".sequora-rg");
    const circle = root.querySelector(".sequora-rg-circle");
    const label = root.querySelector(".sequora-rg-label");

    const present = (step) => {
      if (step.beatStarted && step.beat >= 0) {
        const onset = session.onset(step.beat);
        if (!step.practice) delays.push(clock() - onset);
        if (wantsFlash || !audio) {
          circle.classList.add("lit");
          clearTimeout(flashTimer);
          flashTimer = setTimeout(() => circle.classList.remove("lit"), Math.min(120, trial.pace / 4));
        }
        root.dataset.beat = String(step.beat);
      }
      label.textContent = step.beat >= 0 && step.practice ? "Practice" : "";
      // The next beat's tone, on the audio clock at its scheduled onset.
      if (audio && session.moreBeats() && toneScheduledFor < session.started + 1) {
        toneScheduledFor = session.started + 1;
        const at = audio.currentTime + (session.onset(toneScheduledFor) - clock()) / 1000;
        if (at > audio.currentTime) scheduleTone(audio, at);
      }
    };

    const tick = () => {
      const step = session.advance();
      present(step);
      if (step.finished) {
        end();
        return;
      }
      timer = setTimeout(tick, Math.max(0, session.nextWake() - clock()));
    };

    const begin = () => {
      if (session.phase !== "instructions") return;
      if (wantsTone) {
        try {
          const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
          if (Context) {
            audio = new Context();
            if (audio.state === "suspended") audio.resume();
          }
        } catch {
          audio = null;
        }
      }
      root.dataset.phase = "running";
      session.begin();
      present({ beatStarted: false, beat: -1, practice: false });
      timer = setTimeout(tick, Math.max(0, session.nextWake() - clock()));
    };

    const onKey = (event) => {
      if (event.repeat) return;
      if (session.phase === "instructions") {
        if (event.key === " " || event.code === "Space") {
          event.preventDefault();
          begin();
        }
        return;
      }
      if (event.key === " " || event.key === "Escape") return; // never response keys
      session.key(event.key, event.timeStamp);
    };
    const onPress = (event) => {
      const button = event.target.closest(".sequora-rg-button");
      if (session.phase === "instructions") {
        if (trial.buttons && event.target.closest(".sequora-rg-instructions")) begin();
        return;
      }
      if (!button) return;
      event.preventDefault();
      session.key(keys[Number(button.dataset.index)], event.timeStamp);
    };
    document.addEventListener("keydown", onKey);
    root.addEventListener("pointerdown", onPress);

    return new Promise((resolve) => {
      end = () => {
        document.removeEventListener("keydown", onKey);
        root.removeEventListener("pointerdown", onPress);
        clearTimeout(timer);
        clearTimeout(flashTimer);
        if (audio) setTimeout(() => audio.close?.(), 200);
        const data = dataOf(session, trial, settings, delays, audio !== null);
        display_element.innerHTML = "";
        this.jsPsych.finishTrial(data);
        resolve();
      };
    });

    function escapeHtml(text) {
      return text.replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);
    }
  }
}

export default RandomGenerationPlugin;

// The paced random generation task without a page: the beat schedule, one response per beat,
// missed beats. The rules are those of the desktop program's paced task (task/PacedSession.h and
// task/KeyMap.h of Sequora), line for line; the plugin (index.js) is the thin part that draws
// the beats and passes the keys in. Times are milliseconds on one clock (performance.now() and
// the key events' timeStamp in a page; a simulated clock in the tests).
//
// The schedule. Beat b starts at start + b x pace, start being one pace after begin(); no onset
// is computed from the one before, so a late wake-up delays at most that one presentation and
// never the beats after it. The first `practice` beats are practice: run like the others and not
// stored.
//
// One response per beat. A key belongs to the beat during which it was pressed (by its own
// timestamp, not by when it was delivered). The first key of an alternative in a beat is the
// beat's response, its time measured from the beat's scheduled onset; later keys of that beat are
// not responses. Keys that stand for no alternative are ignored and logged with the beat. A beat
// without a response is missed: recorded as missing (the next beat asks for the next response)
// or, with missedBeat "repeated", recorded and its trial asked again at the next beat (the task
// then ends after as many responses as asked for).
//
// A beat is settled kLateKeyGrace after its end, so that a key pressed just before the next
// onset but delivered after it still counts for its own beat.

export const kLateKeyGrace = 80;
export const kMaxKeyedAlternatives = 36;
// The desktop set-up takes paces from 250 ms; here from 50 ms, so that a test can run a whole
// task quickly (a study keeps to 250 ms or more).
export const kMinPace = 50;
export const kMaxPace = 10000;
export const kMaxPracticeBeats = 100;
export const kMaxResponses = 1000;

const kKeyPool = "1234567890abcdefghijklmnopqrstuvwxyz";
const isKeyCharacter = (c) => /^[0-9A-Za-z]$/.test(c);

// One key (a lower-case digit or letter) per alternative, in the alternatives' order: an
// alternative that is one digit or letter is its own key (letters without case: the second of
// "A" and "a" gets another key), every other alternative the first key still free of 1-9, 0,
// a-z. Null for more than 36 alternatives. Space and Escape are never response keys.
export function assignKeys(alternatives) {
  if (alternatives.length > kMaxKeyedAlternatives) return null;
  const keys = alternatives.map(() => "");
  const used = new Set();
  alternatives.forEach((a, i) => {
    if (a.length !== 1 || !isKeyCharacter(a)) return;
    const key = a.toLowerCase();
    if (used.has(key)) return;
    keys[i] = key;
    used.add(key);
  });
  return keys.map((key) => {
    if (key) return key;
    const free = [...kKeyPool].find((c) => !used.has(c));
    used.add(free);
    return free;
  });
}

// The name a key is logged under: a digit or letter in lower case, any other character of codes
// 33 to 126 as itself (the comma as "Comma"), a key name of several characters (the browser's
// KeyboardEvent.key, such as "ArrowUp") with only those characters kept; "?" when nothing is
// left (the space bar).
export function keyName(pressed) {
  if (pressed.length === 1) {
    if (pressed === ",") return "Comma";
    if (isKeyCharacter(pressed)) return pressed.toLowerCase();
  }
  const name = [...pressed].filter((c) => c.charCodeAt(0) >= 33 && c.charCodeAt(0) <= 126 && c !== ",").join("");
  return name || "?";
}

// Why settings cannot run, or null.
export function checkSettings(s) {
  if (!s.alternatives || s.alternatives.length === 0) return "The task needs response alternatives.";
  if (s.alternatives.length > kMaxKeyedAlternatives)
    return `The task takes at most ${kMaxKeyedAlternatives} alternatives, one for each digit and letter key.`;
  if (s.alternatives.some((a) => typeof a !== "string" || a === "" || /[\s,]|[^\x21-\x7e]/.test(a)))
    return "An alternative is empty or holds a separator.";
  if (!s.keys || s.keys.length !== s.alternatives.length) return "Every alternative needs its key.";
  for (let i = 0; i < s.keys.length; ++i) {
    if (!/^[0-9a-z]$/.test(s.keys[i])) return "A key must be a digit or a lower-case letter.";
    if (s.keys.indexOf(s.keys[i]) !== i) return `The key ${s.keys[i]} stands for two alternatives.`;
  }
  if (!Number.isInteger(s.responses) || s.responses < 1 || s.responses > kMaxResponses)
    return `The number of responses must be from 1 to ${kMaxResponses}.`;
  if (!Number.isInteger(s.pace) || s.pace < kMinPace || s.pace > kMaxPace)
    return `The pace must be from ${kMinPace} to ${kMaxPace} ms.`;
  if (!Number.isInteger(s.practice) || s.practice < 0 || s.practice > kMaxPracticeBeats)
    return `The practice beats must be from 0 to ${kMaxPracticeBeats}.`;
  if (s.missedBeat !== "missing" && s.missedBeat !== "repeated") return 'A missed beat is "missing" or "repeated".';
  return null;
}

export class PacedSession {
  // settings: { alternatives, keys, responses, pace (ms), practice, missedBeat }; clock: a
  // function giving the time in ms.
  constructor(settings, clock) {
    this.settings = settings;
    this.clock = clock;
    this.phase = "instructions";
    this.runStart = 0;
    this.firstStoredOnset = -1;
    this.started = -1; // the last beat started
    this.reported = -1; // the last beat advance() reported
    this.practiceStarted = 0;
    this.storedStarted = 0;
    this.open = []; // beats started and not yet settled, oldest first
    this.nextTrial = 1;
    this.given = 0;
    this.beats = []; // the stored beats settled: { trial, beat, onset, response, rt, invalidKeys }
    this.onsets = []; // the scheduled onset of every stored beat, as it starts (clock time)
  }

  // Starts the beats one pace from now.
  begin() {
    if (this.phase !== "instructions") return;
    this.phase = "running";
    this.runStart = this.clock() + this.settings.pace;
  }

  onset(beat) {
    return this.runStart + beat * this.settings.pace;
  }

  moreBeats() {
    if (this.practiceStarted < this.settings.practice) return true;
    if (this.settings.missedBeat === "missing") return this.storedStarted < this.settings.responses;
    let given = this.given;
    for (const o of this.open) if (!o.practice && o.response >= 0) ++given;
    return given < this.settings.responses;
  }

  openUntil(now) {
    while (this.phase === "running" && this.moreBeats() && this.onset(this.started + 1) <= now) {
      const beat = ++this.started;
      const practice = this.practiceStarted < this.settings.practice;
      if (practice) {
        ++this.practiceStarted;
      } else {
        ++this.storedStarted;
        if (this.firstStoredOnset < 0) this.firstStoredOnset = this.onset(beat);
      }
      this.open.push({ beat, practice, response: -1, rt: 0, invalidKeys: [] });
    }
  }

  // Settles what the clock says is over; tells whether a beat has started since the last call,
  // which beat runs now (-1: none) and whether it is practice, and whether every beat is
  // settled (the task is over).
  advance() {
    const step = { beatStarted: false, beat: -1, practice: false, finished: false };
    if (this.phase !== "running") return step;
    const now = this.clock();
    this.openUntil(now);
    while (this.open.length && this.onset(this.open[0].beat + 1) + kLateKeyGrace <= now) this.settle(this.open.shift());
    if (this.started > this.reported) {
      this.reported = this.started;
      step.beatStarted = true;
    }
    if (this.started >= 0 && now < this.onset(this.started + 1)) {
      step.beat = this.started;
      step.practice = this.open.some((o) => o.beat === this.started && o.practice);
    }
    step.finished = this.open.length === 0 && !this.moreBeats();
    if (step.finished) this.phase = "finished";
    return step;
  }

  // When advance() must be called next: the next onset or the next beat to settle.
  nextWake() {
    let wake = Infinity;
    if (this.moreBeats()) wake = this.onset(this.started + 1);
    if (this.open.length) wake = Math.min(wake, this.onset(this.open[0].beat + 1) + kLateKeyGrace);
    return wake === Infinity ? this.clock() : wake;
  }

  // A key pressed at `pressedAt` (the event's own timestamp), `name` the event's key.
  key(name, pressedAt) {
    // No key is pressed after it arrives: a time ahead of the clock is the clock's time.
    pressedAt = Math.min(pressedAt, this.clock());
    if (this.phase !== "running" || pressedAt < this.runStart) return;
    // A key may come before the wake-up that starts its beat.
    this.openUntil(pressedAt);
    const beat = Math.floor((pressedAt - this.runStart) / this.settings.pace);
    const open = this.open.find((o) => o.beat === beat);
    if (!open) return; // settled already, or after the last beat
    const logged = keyName(name);
    const alternative = logged.length === 1 ? this.settings.keys.indexOf(logged) : -1;
    if (alternative < 0) {
      open.invalidKeys.push(logged);
      return;
    }
    if (open.response >= 0) return; // one response per beat
    open.response = alternative;
    open.rt = pressedAt - this.onset(beat);
  }

  settle(open) {
    if (open.practice) return;
    // A late key may have given the last response needed to a beat before this one.
    if (this.settings.missedBeat === "repeated" && this.given >= this.settings.responses) return;
    const stored = {
      trial: this.nextTrial,
      beat: this.beats.length + 1,
      onset: this.onset(open.beat) - this.firstStoredOnset,
      response: open.response,
      rt: open.response >= 0 ? open.rt : null,
      invalidKeys: open.invalidKeys,
    };
    if (open.response >= 0) ++this.given;
    if (open.response >= 0 || this.settings.missedBeat === "missing") ++this.nextTrial;
    this.beats.push(stored);
  }

  // Ends the task where it stands (the beats over are settled; an open beat with its response
  // is kept, one without it dropped), as the desktop task's stop after a pause does.
  stop() {
    if (this.phase !== "running") return;
    const now = this.clock();
    this.openUntil(now);
    for (const o of this.open) if (this.onset(o.beat + 1) <= now || o.response >= 0) this.settle(o);
    this.open = [];
    this.phase = "finished";
  }

  // The responses given, in order (the set to score): the alternatives of the beats answered.
  responses() {
    return this.beats.filter((b) => b.response >= 0).map((b) => this.settings.alternatives[b.response]);
  }
}

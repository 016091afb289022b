// Screenshots of the pages as a participant and a researcher see them, into build/web/screenshots/
// (scripts/bench-web.sh and developers run it; the look is checked by eye):
//   node web/tests/screenshots.js
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { start } from "./browser.js";

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const out = path.resolve(web, "../build/web/screenshots");
mkdirSync(out, { recursive: true });
const session = await start();
const shot = async (page, name, full = false) => {
  await page.screenshot({ path: path.join(out, `${name}.png`), fullPage: full });
  console.log(path.join(out, `${name}.png`));
};
try {
  const page = await session.browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  page.on("pageerror", (e) => console.error("page error:", e.message));
  await page.goto(`${session.base}/pages/demo/?pace=250&responses=40&practice=3&seed=2027`);
  await page.waitForSelector("button.jspsych-btn");
  await shot(page, "demo-1-welcome");
  await page.click("button.jspsych-btn");
  await page.waitForSelector(".sequora-rg");
  await shot(page, "demo-2-instructions");
  await page.keyboard.press("Space");
  // A practice beat, lit.
  await page.waitForSelector(".sequora-rg-circle.lit");
  await shot(page, "demo-3-practice-beat");
  // Answer the beats with keys until the results show.
  const digits = "3714926858142739";
  let i = 0;
  while (!(await page.$("#results"))) {
    await page.keyboard.press(digits[i++ % digits.length]);
    await new Promise((r) => setTimeout(r, 250));
  }
  await page.waitForSelector(".chart svg");
  await shot(page, "demo-4-results", true);

  // A phone with the on-screen buttons.
  const phone = await session.browser.newPage();
  await phone.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await phone.goto(`${session.base}/pages/demo/?buttons=1&pace=400&practice=2&responses=10`);
  await phone.waitForSelector("button.jspsych-btn");
  await phone.click("button.jspsych-btn");
  await phone.waitForSelector(".sequora-rg-button");
  await shot(phone, "demo-5-phone-instructions");
  await phone.click(".sequora-rg-start");
  await phone.waitForSelector(".sequora-rg-circle.lit");
  await shot(phone, "demo-6-phone-beat");

  const score = await session.browser.newPage();
  await score.setViewport({ width: 1280, height: 900 });
  score.on("pageerror", (e) => console.error("page error:", e.message));
  await score.goto(`${session.base}/pages/score/`);
  await score.waitForSelector("body[data-ready=true]");
  await shot(score, "score-1-empty");
  const examples = path.resolve(web, "../examples");
  const input = await score.$("#files");
  await input.uploadFile(path.join(examples, "digits.set1.txt"), path.join(examples, "digits.set2.txt"));
  await score.waitForFunction(() => document.getElementById("loaded").textContent.length > 0);
  await score.select("#preset", "0-9");
  await score.type("#seed", "7");
  await score.click("#score");
  await score.waitForSelector("body[data-scored]");
  await shot(score, "score-2-results", true);
} finally {
  await session.close();
}

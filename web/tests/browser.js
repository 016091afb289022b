// The headless browser of the page tests and screenshots: Debian's chromium driven by
// puppeteer-core (no browser download), and the pages' static server.
import puppeteer from "puppeteer-core";

import { serve } from "../tools/serve.js";

export const chromium = process.env.SEQUORA_CHROMIUM || "/usr/bin/chromium";

export async function start() {
  const server = await serve(0);
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    // Root in a container has no sandbox; audio may start without a gesture, as after the
    // participant's Space.
    args: ["--no-sandbox", "--autoplay-policy=no-user-gesture-required", "--mute-audio", "--disable-gpu"],
  });
  return {
    base,
    browser,
    async close() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

// The browsers the scenarios run in: Chromium through Playwright and WebKitGTK (the engine of the
// real window) through WebDriver. Both give a browser context with newPage() whose pages answer
// the same Playwright calls; `engineOf(page)` names the engine a page belongs to.

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { WebDriverPage } from "./webdriver/page.mjs";
import { launchWebKit } from "./webdriver/webkit.mjs";

export const ENGINES = ["chromium", "webkit"];
export const VIEWPORT = { width: 1040, height: 720 };
const CHROMIUM = process.env.HUB_CHROMIUM ?? "/usr/bin/chromium";
const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export const engineOf = (page) => (page instanceof WebDriverPage ? "webkit" : "chromium");

/** The engines HUB_E2E_ENGINES names (comma-separated), all of them when it is unset. */
export function chosenEngines() {
  const chosen = (process.env.HUB_E2E_ENGINES ?? ENGINES.join(",")).split(",").map((name) => name.trim()).filter(Boolean);
  const unknown = chosen.filter((name) => !ENGINES.includes(name));
  if (unknown.length > 0) throw new Error(`unknown engine ${unknown.join(", ")} (known: ${ENGINES.join(", ")})`);
  return chosen;
}

async function launchChromium() {
  const profile = mkdtempSync(join(tmpdir(), "hub-e2e-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: VIEWPORT,
  });
  return {
    name: "chromium",
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Starts `name`; `server` is the test server (WebKitGTK needs it to put scripts before the page's own). */
export function launchEngine(name, server) {
  return name === "webkit" ? launchWebKit(server) : launchChromium();
}

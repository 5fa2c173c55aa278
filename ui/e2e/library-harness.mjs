// Browser harness for the product library and Downloads view. Each scenario opens its own page
// (in the browser context the e2e runner gives it) with a scripted stand-in for the native bridge
// whose commands can be held until the scenario releases them, so every stage of a job can be seen.
// library-run.mjs runs only these scenarios, with a build and a server of its own.

import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { engineOf } from "./engines.mjs";
import { WAIT_MS } from "./waits.mjs";

export const UI_ROOT = fileURLToPath(new URL("..", import.meta.url));
export const SCREENSHOTS = join(UI_ROOT, "test-results", "screenshots");

/** A production build: HUB_UI_DIST when given, else a fresh build in a temporary folder. */
export function productionBuild() {
  if (process.env.HUB_UI_DIST) return { dir: process.env.HUB_UI_DIST, dispose() {} };
  const dir = mkdtempSync(join(tmpdir(), "hub-ui-dist-"));
  execFileSync("npx", ["vite", "build", "--outDir", dir, "--emptyOutDir", "--logLevel", "warn"], {
    cwd: UI_ROOT,
    stdio: "inherit",
  });
  return { dir, dispose: () => rmSync(dir, { recursive: true, force: true }) };
}

export function launch() {
  return chromium.launch({
    executablePath: process.env.HUB_CHROMIUM ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
  });
}

// Runs in the page before any script of ours. Commands answer from `answers` (keyed by
// "command:slug" first, then "command"); commands named in `held` wait until the test releases them;
// commands named in `slow` answer after that many milliseconds. The product-state commands in
// flight are counted, with their peak, so a test can see how many the page sends at once.
function installMockBridge(config) {
  const mock = {
    calls: [],
    answers: config.answers,
    held: config.held ?? [],
    slow: config.slow ?? {},
    inFlight: 0,
    peak: 0,
    waiting: [],
    violations: [],
    logs: [],
    callbacks: new Map(),
    listeners: new Map(),
    nextCallback: 1,
    nextListener: 1,
  };
  document.addEventListener("securitypolicyviolation", (event) => {
    mock.violations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
  const clone = (value) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));
  function answerOf(cmd, args) {
    const slug = args?.productSlug;
    if (mock.held.includes(cmd) || mock.held.includes(`${cmd}:${slug}`)) {
      return new Promise((resolve, reject) => mock.waiting.push({ cmd, slug, resolve, reject }));
    }
    const answer = mock.answers[`${cmd}:${slug}`] ?? mock.answers[cmd];
    if (answer === undefined) return Promise.reject(`Command ${cmd} not found`);
    const settle = () => ("error" in answer ? Promise.reject(clone(answer.error)) : Promise.resolve(clone(answer.ok)));
    const delay = mock.slow[cmd];
    return delay === undefined ? settle() : new Promise((resolve) => setTimeout(resolve, delay)).then(settle);
  }
  // Stops holding `cmd` and answers every call of it that waits, as `answers` says.
  mock.releaseAll = (cmd) => {
    mock.held = mock.held.filter((name) => name !== cmd);
    for (const waiter of mock.waiting.filter((w) => w.cmd === cmd)) {
      mock.waiting.splice(mock.waiting.indexOf(waiter), 1);
      const answer = mock.answers[`${cmd}:${waiter.slug}`] ?? mock.answers[cmd];
      if ("error" in answer) waiter.reject(clone(answer.error));
      else waiter.resolve(clone(answer.ok));
    }
  };
  const ipc = {
    invoke(cmd, args) {
      mock.calls.push({ cmd, args: clone(args) });
      if (cmd === "ui_log") {
        mock.logs.push(`${args.level} ${args.message}`);
        return Promise.resolve(null);
      }
      if (cmd === "plugin:app|version") return Promise.resolve("0.1.11");
      if (cmd === "plugin:event|listen") {
        const id = mock.nextListener++;
        mock.listeners.set(id, { event: args.event, handler: args.handler });
        return Promise.resolve(id);
      }
      if (cmd === "plugin:event|unlisten") {
        mock.listeners.delete(args.eventId);
        return Promise.resolve(null);
      }
      const counted = cmd === "install_state" || cmd === "update_state";
      if (!counted) return answerOf(cmd, args);
      mock.inFlight += 1;
      mock.peak = Math.max(mock.peak, mock.inFlight);
      return answerOf(cmd, args).finally(() => (mock.inFlight -= 1));
    },
    transformCallback(fn) {
      const id = mock.nextCallback++;
      mock.callbacks.set(id, fn);
      return id;
    },
    runCallback(id, value) {
      mock.callbacks.get(id)?.(value);
    },
  };
  mock.emit = (event, payload) => {
    for (const [id, listener] of mock.listeners) {
      if (listener.event === event) ipc.runCallback(listener.handler, { event, id, payload });
    }
  };
  mock.release = (cmd, slug, outcome) => {
    const index = mock.waiting.findIndex((w) => w.cmd === cmd && (slug === null || w.slug === slug));
    if (index < 0) throw new Error(`nothing is waiting for ${cmd} ${slug}`);
    const [waiter] = mock.waiting.splice(index, 1);
    if ("error" in outcome) waiter.reject(outcome.error);
    else waiter.resolve(outcome.ok);
  };
  window.__HUB_IPC__ = ipc;
  window.__mock = mock;
}

/** Opens the app signed in, with the given answers; returns the page and helpers around the mock. */
export async function openHub(context, url, { answers, held = [], slow = {}, theme = "dark", viewport = { width: 1040, height: 720 } }) {
  const page = await context.newPage();
  await page.setViewportSize(viewport);
  page.setDefaultTimeout(WAIT_MS);
  const problems = [];
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  // Missing files are told by their responses; the browser's own favicon request is not ours.
  page.on("console", (message) => {
    if (message.type() === "error" && !message.text().startsWith("Failed to load resource")) {
      problems.push(`console: ${message.text()}`);
    }
  });
  page.on("response", (response) => {
    if (response.status() >= 400 && !response.url().endsWith("/favicon.ico")) {
      problems.push(`${response.status()} ${response.url()}`);
    }
  });
  const base = {
    restore_session: { ok: { id: "u1", email: "ada@example.com", email_confirmed: true } },
    get_settings: {
      ok: {
        theme,
        download_dir: "/home/ada/Downloads/ZORVA",
        plugin_dir: "/home/ada/.vst3",
        content_dir: "/home/ada/ZORVA Content",
        locations_are_default: true,
      },
    },
    profile: { ok: { email: "ada@example.com", full_name: "Ada" } },
  };
  await page.addInitScript(installMockBridge, { answers: { ...base, ...answers }, held, slow });
  await page.goto(url);
  const hub = {
    page,
    problems,
    calls: (cmd) => page.evaluate((c) => window.__mock.calls.filter((call) => call.cmd === c).map((call) => call.args), cmd),
    emit: (payload) => page.evaluate((p) => window.__mock.emit("download://progress", p), payload),
    waitHeld: (cmd, slug = null) =>
      page.waitForFunction(([c, s]) => window.__mock.waiting.some((w) => w.cmd === c && (s === null || w.slug === s)), [cmd, slug]),
    release: (cmd, slug, outcome) => page.evaluate(([c, s, o]) => window.__mock.release(c, s, o), [cmd, slug, outcome]),
    releaseAll: (cmd) => page.evaluate((c) => window.__mock.releaseAll(c), cmd),
    setAnswer: (key, answer) => page.evaluate(([k, a]) => (window.__mock.answers[k] = a), [key, answer]),
    violations: () => page.evaluate(() => window.__mock.violations),
    peak: () => page.evaluate(() => window.__mock.peak),
    logs: () => page.evaluate(() => window.__mock.logs),
    close: () => page.close(),
  };
  return hub;
}

/** Waits until the locator's text is exactly `text`; fails with the last text seen. */
export async function expectText(locator, text, timeout = WAIT_MS) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    last = (await locator.count()) > 0 ? await locator.first().textContent() : "(absent)";
    if (last === text) return;
    if (Date.now() > deadline) throw new Error(`expected ${JSON.stringify(text)}, saw ${JSON.stringify(last)}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

export async function until(check, what, timeout = WAIT_MS) {
  const deadline = Date.now() + timeout;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

/** Saves the page as test-results/screenshots/<engine>/<name>.png. */
export async function screenshot(page, name) {
  const folder = join(SCREENSHOTS, engineOf(page));
  mkdirSync(folder, { recursive: true });
  const path = join(folder, `${name}.png`);
  await page.screenshot({ path });
  return path;
}

/** Runs named cases one after another and reports each; the exit code tells whether all passed. */
export async function runCases(cases, setup) {
  const env = await setup();
  let failed = 0;
  try {
    for (const [name, fn] of cases) {
      try {
        await fn(env);
        console.log(`ok   ${name}`);
      } catch (error) {
        failed += 1;
        console.log(`FAIL ${name}\n     ${error.stack ?? error}`);
      }
    }
  } finally {
    await env.dispose();
  }
  console.log(failed === 0 ? `all ${cases.length} passed` : `${failed} of ${cases.length} failed`);
  return failed;
}


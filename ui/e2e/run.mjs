// End-to-end run of the built front end in Chromium and in WebKitGTK: serves dist/ on a loopback
// port with the production policy header, injects a mock native bridge, runs every *.e2e.mjs
// scenario file under e2e/ and src/ in each engine, saves screenshots per engine and exits non-zero
// when anything failed.

import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, rmSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chosenEngines, engineOf, launchEngine } from "./engines.mjs";
import { DEFAULT_MOCK, installMockBridge } from "./mockBridge.js";
import { startServer } from "./server.mjs";
import { WAIT_MS } from "./waits.mjs";

const UI = fileURLToPath(new URL("..", import.meta.url));
const DIST = join(UI, "dist");
const SCREENSHOTS = join(UI, "test-results", "screenshots");
// Runs only the scenarios whose "file › name" label contains this text (for work on one of them).
const ONLY = process.env.HUB_E2E_ONLY ?? "";
const BUILD_INPUTS = ["src", "index.html", "vite.config.ts", "package.json", "package-lock.json", "tsconfig.json", "tsconfig.test.json", "tsconfig.node.json"];

function newestMtime(path) {
  const stat = statSync(path);
  if (!stat.isDirectory()) return stat.mtimeMs;
  let newest = stat.mtimeMs;
  for (const name of readdirSync(path)) newest = Math.max(newest, newestMtime(join(path, name)));
  return newest;
}

function buildIfNeeded() {
  const built = join(DIST, "index.html");
  const stale =
    !existsSync(built) ||
    BUILD_INPUTS.some((input) => existsSync(join(UI, input)) && newestMtime(join(UI, input)) > statSync(built).mtimeMs);
  if (!stale) return;
  console.log("e2e: building the front end");
  const result = spawnSync("npm", ["run", "build"], { cwd: UI, stdio: "inherit" });
  if (result.status !== 0) {
    console.error("e2e: FAILED — the build failed");
    process.exit(1);
  }
}

function scenarioFiles() {
  const found = [];
  for (const folder of ["e2e", "src"]) {
    for (const name of readdirSync(join(UI, folder), { recursive: true })) {
      if (String(name).endsWith(".e2e.mjs")) found.push(join(UI, folder, String(name)));
    }
  }
  return found.sort();
}

// What a scenario gets: its page, the mock's controls, screenshots and a few waits.
function scenarioContext(page, server, problems) {
  return {
    page,
    server,
    engine: engineOf(page),
    async shot(name) {
      await page.screenshot({ path: join(SCREENSHOTS, engineOf(page), `${name}.png`) });
    },
    callsOf: (cmd) => page.evaluate((c) => window.__HUB_MOCK__.callsOf(c), cmd),
    fail: (cmd, error) => page.evaluate(([c, e]) => window.__HUB_MOCK__.fail(c, e), [cmd, error]),
    heal: (cmd) => page.evaluate((c) => window.__HUB_MOCK__.heal(c), cmd),
    emit: (event, payload) => page.evaluate(([e, p]) => window.__HUB_MOCK__.emit(e, p), [event, payload]),
    waitForTheme: (theme) =>
      page.waitForFunction((t) => document.documentElement.getAttribute("data-theme") === t, theme),
    // A scenario that provokes an error on purpose names it here, so it does not fail the run.
    allow(pattern) {
      problems.allowed.push(pattern);
    },
  };
}

async function runScenario(browserContext, server, file, scenario) {
  const page = await browserContext.newPage();
  page.setDefaultTimeout(WAIT_MS);
  const problems = { seen: [], allowed: [] };
  page.on("pageerror", (error) => problems.seen.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") problems.seen.push(`console error: ${message.text()}`);
  });
  let failure = null;
  try {
    await page.emulateMedia({ colorScheme: scenario.colorScheme ?? "dark" });
    await page.addInitScript(installMockBridge, { ...DEFAULT_MOCK, ...scenario.mock });
    await page.goto(server.url);
    await scenario.run(scenarioContext(page, server, problems));
    const logged = await page.evaluate(() => window.__HUB_MOCK__.callsOf("ui_log"));
    for (const line of logged) if (line.level === "error") problems.seen.push(`ui_log error: ${line.message}`);
    const unexpected = problems.seen.filter((text) => !problems.allowed.some((pattern) => pattern.test(text)));
    if (unexpected.length > 0) throw new Error(unexpected.join("\n"));
  } catch (error) {
    failure = error;
    // The page the scenario opened last (many open their own) shows what went wrong.
    const shown = browserContext.pages().at(-1) ?? page;
    const failedShot = join(SCREENSHOTS, engineOf(page), `FAILED-${scenario.name.replace(/\W+/g, "-")}.png`);
    await shown.screenshot({ path: failedShot }).catch(() => {});
  }
  try {
    await page.close();
  } catch (closing) {
    // A page that cannot be closed means the browser is gone: the run ends here, and the
    // scenario's own failure, often the first sign of it, is said with it.
    const first = failure ? `\nthe scenario had failed first: ${failure.stack ?? failure}` : "";
    throw new Error(`${scenario.name}: closing its page failed: ${closing.message}${first}`);
  }
  return failure;
}

async function runEngine(name, server, results) {
  const folder = join(SCREENSHOTS, name);
  mkdirSync(folder, { recursive: true });
  // Failures of an earlier run would read as this run's.
  for (const file of readdirSync(folder)) if (file.startsWith("FAILED-")) rmSync(join(folder, file));
  const engine = await launchEngine(name, server);
  try {
    for (const file of scenarioFiles()) {
      const { scenarios } = await import(pathToFileURL(file).href);
      if (!Array.isArray(scenarios)) {
        const label = relative(UI, file);
        results.push({ label: `[${name}] ${label}`, error: new Error("exports no `scenarios` array") });
        console.log(`  FAIL  ${label}\n        exports no \`scenarios\` array`);
        continue;
      }
      for (const scenario of scenarios) {
        const label = `${relative(UI, file)} › ${scenario.name}`;
        if (!label.includes(ONLY)) continue;
        const error = await runScenario(engine.context, server, file, scenario);
        results.push({ label: `[${name}] ${label}`, error });
        console.log(error ? `  FAIL  [${name}] ${label}\n        ${String(error.message ?? error).split("\n").join("\n        ")}` : `  ok    [${name}] ${label}`);
      }
    }
  } finally {
    await engine.close();
  }
}

async function main() {
  buildIfNeeded();
  const engines = chosenEngines();
  const server = await startServer(DIST);
  const results = [];
  try {
    for (const name of engines) await runEngine(name, server, results);
  } finally {
    await server.close();
  }
  const failed = results.filter((result) => result.error);
  console.log(
    `\ne2e: ${results.length - failed.length} passed, ${failed.length} failed` +
      ` (${engines.join(" and ")}, screenshots in ${relative(process.cwd(), SCREENSHOTS) || "."})`,
  );
  if (results.length === 0) {
    console.error("e2e: FAILED — no scenarios found");
    process.exit(1);
  }
  process.exit(failed.length > 0 ? 1 : 0);
}

main().catch((error) => {
  console.error(`e2e: FAILED — ${error.stack ?? error}`);
  process.exit(1);
});

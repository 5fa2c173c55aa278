// Library load benchmark: the longest main-thread task while "My Products" takes in 200 products
// (from the list's answer until every card is drawn and every card's state has answered; from
// Chromium's 'longtask' entries, which start at 50 ms, so a run without one counts as 50 ms),
// against a same-run reference: the finished cards' markup put back into the same page in one
// task, until the frame that draws it — what drawing the list in one go costs at the very least,
// with no script of ours. Answers come in tasks of their own, as the native side's do.
//   node bench/library-load.mjs [runs]   (HUB_UI_DIST=<folder> reuses a build; BENCH_TASKS=1 lists
//   each long task as start+duration in ms after the list's answer)
// Prints each run, the medians, the ratio, and the time from the answer to the first card drawn.

import { openHub, launch, productionBuild, until } from "../e2e/library-harness.mjs";
import { startServer } from "../e2e/server.mjs";

const RUNS = Number(process.argv[2] ?? 5);
const COUNT = 200;
const NO_LONG_TASK = 50;

function products() {
  return Array.from({ length: COUNT }, (_, i) => ({
    product_slug: `p${String(i).padStart(3, "0")}`,
    product_name: `Product ${i}`,
    kind: "instrument",
    latest_version: "1.0.0",
    latest_released_at: null,
    release_notes_md: "Notes.",
    latest_download_sizes: { windows: 10_000_000 + i },
    download_size: 10_000_000 + i,
  }));
}

// Before any script of the page: collect long tasks and note when the first card is drawn.
function watchTasks() {
  window.__bench = { tasks: [], firstCard: null };
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__bench.tasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: "longtask", buffered: true });
  new MutationObserver(() => {
    if (window.__bench.firstCard === null && document.querySelector("li.cover-card")) window.__bench.firstCard = performance.now();
  }).observe(document, { subtree: true, childList: true });
}

const longestSince = (page, since) =>
  page.evaluate(
    ([from, floor]) => Math.max(floor, ...window.__bench.tasks.filter((t) => t.start >= from).map((t) => t.duration)),
    [since, NO_LONG_TASK],
  );

async function oneRun(context, url) {
  await context.addInitScript(watchTasks);
  const answers = {
    list_products: { ok: products() },
    install_state: { ok: null },
    update_state: { ok: { product_slug: "x", installed_version: null, latest_version: "1.0.0", status: "not_installed" } },
  };
  // Each answer comes in a task of its own, as the native side's replies do.
  const hub = await openHub(context, url, { answers, held: ["list_products"], slow: { install_state: 0, update_state: 0 } });
  const { page } = hub;
  await hub.waitHeld("list_products");
  const released = await page.evaluate(() => {
    const at = performance.now();
    window.__mock.releaseAll("list_products");
    return at;
  });
  await page.waitForFunction((n) => document.querySelectorAll("li.cover-card").length === n, COUNT, { timeout: 60_000 });
  await until(async () => (await hub.calls("update_state")).length === COUNT, "every card's state", 60_000);
  // Let the last frame's work be reported.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
  const library = await longestSince(page, released);
  if (process.env.BENCH_TASKS) console.log(await page.evaluate((r) => window.__bench.tasks.filter((t) => t.start >= r).map((t) => `${(t.start - r).toFixed(0)}+${t.duration.toFixed(0)}`).join(" "), released));
  const firstCard = await page.evaluate((at) => window.__bench.firstCard - at, released);

  // The reference: the same finished markup, taken out and put back in one task, timed from the
  // start of that task to the end of its layout and paint (the next frame).
  const reference = await page.evaluate(() => {
    const list = document.querySelector("ul.covers");
    const markup = list.innerHTML;
    list.innerHTML = "";
    return new Promise((resolve) =>
      setTimeout(() => {
        const at = performance.now();
        list.innerHTML = markup;
        void list.getBoundingClientRect().height;
        requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - at), 0));
      }, 100),
    );
  });
  await hub.close();
  return { library, reference, firstCard };
}

const build = productionBuild();
const server = await startServer(build.dir);
const browser = await launch();
const runs = [];
try {
  for (let i = 0; i <= RUNS; i += 1) {
    const context = await browser.newContext({ viewport: { width: 1040, height: 720 } });
    const run = await oneRun(context, server.url);
    await context.close();
    // The first run warms the browser and is not counted.
    if (i === 0) continue;
    runs.push(run);
    console.log(
      `run ${i}: longest task ${run.library.toFixed(0)} ms; reference ${run.reference.toFixed(0)} ms;` +
        ` first card ${run.firstCard.toFixed(0)} ms after the list`,
    );
  }
} finally {
  await browser.close();
  await server.close();
  build.dispose();
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const library = median(runs.map((r) => r.library));
const reference = median(runs.map((r) => r.reference));
console.log(
  `median longest task while ${COUNT} products load: ${library.toFixed(0)} ms; reference (their markup in one task):` +
    ` ${reference.toFixed(0)} ms; ratio ${(library / reference).toFixed(2)};` +
    ` first card drawn ${median(runs.map((r) => r.firstCard)).toFixed(0)} ms after the list arrives`,
);

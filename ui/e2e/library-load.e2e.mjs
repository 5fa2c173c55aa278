// A long library arrives without freezing the window: the cards that fill the window are drawn with
// the list's answer, before any card's state has answered, and the rest follow a few at a time.
// (How long the page's tasks take is measured by bench/library-load.mjs, not asserted here.)

import assert from "node:assert/strict";
import { openHub, screenshot, until } from "./library-harness.mjs";
import { product } from "./library.e2e.mjs";

const COUNT = 200;

const cases = [
  [
    "200 products: the window's cards come with the list, the rest follow, none waits for its state",
    async ({ context, url }) => {
      const products = Array.from({ length: COUNT }, (_, i) =>
        product(`p${String(i).padStart(3, "0")}`, `Product ${i}`, "instrument", "1.0.0", 10_000_000 + i),
      );
      const hub = await openHub(context, url, {
        answers: {
          list_products: { ok: products },
          install_state: { ok: null },
          update_state: { ok: { product_slug: "x", installed_version: null, latest_version: "1.0.0", status: "not_installed" } },
        },
        held: ["list_products", "install_state"],
      });
      const { page } = hub;
      await hub.waitHeld("list_products");
      // Counts the cards in the page at every change of it, and how many states had answered then.
      await page.evaluate(() => {
        window.__drawn = [];
        new MutationObserver(() => {
          const cards = document.querySelectorAll("li.cover-card").length;
          if (cards > 0 && cards !== window.__drawn.at(-1)?.cards) {
            window.__drawn.push({ cards, answered: window.__mock.calls.filter((c) => c.cmd === "update_state").length });
          }
        }).observe(document.body, { subtree: true, childList: true });
        window.__mock.releaseAll("list_products");
      });
      await page.waitForFunction((n) => document.querySelectorAll("li.cover-card").length === n, COUNT);
      const drawn = await page.evaluate(() => window.__drawn);
      const first = drawn[0];

      // What the window shows at the top of the list, every card of it whole or cut by the edge.
      const inWindow = await page.locator("li.cover-card").evaluateAll((cards) => {
        const view = document.querySelector("main.content").getBoundingClientRect();
        return cards.filter((card) => card.getBoundingClientRect().top < view.bottom).length;
      });
      assert.ok(first.cards >= inWindow, `the first drawing has ${first.cards} cards; the window shows ${inWindow}`);
      assert.ok(first.cards < COUNT, `all ${COUNT} cards were drawn in one go`);
      assert.ok(drawn.length > 2, `drawn in ${drawn.length} steps`);
      // No card waited for its state: none had answered while all two hundred were drawn.
      assert.ok(drawn.every((step) => step.answered === 0), JSON.stringify(drawn.slice(0, 3)));
      assert.deepEqual(
        await page.locator("li.cover-card .cover-title h2").allTextContents(),
        products.map((p) => p.product_name),
      );
      await screenshot(page, "library-200-first-cards-dark");

      await hub.releaseAll("install_state");
      await until(async () => (await hub.calls("update_state")).length === COUNT, "every card's state");
      assert.ok((await hub.peak()) <= 4, `at most four at once (${await hub.peak()})`);
      assert.deepEqual(hub.problems, []);
      await hub.close();
    },
  ],
];

export const scenarios = cases.map(([name, run]) => ({
  name: `library load: ${name}`,
  run: (t) => run({ context: t.page.context(), url: t.server.url }),
}));

// A damaged install record: the first read of it refuses with where the old file was kept, and
// every read after that finds no record, so every product looks not installed. The library says
// the refusal once, at its top, with the native words, whichever card's refresh met it.

import assert from "node:assert/strict";
import { nextFrames } from "./drawing.mjs";
import { expectText, openHub, screenshot, until } from "./library-harness.mjs";
import { answers, card, installed, product, staged } from "./library.e2e.mjs";

const KEPT =
  "Something went wrong: The record of what is installed could not be read (expected ',' or ']' at line 9, column 3)." +
  " The old file has been kept at /home/ada/.local/share/app.zorvaworks.hub/installed.json.unreadable" +
  " — nothing on disk was changed, and installing again will rebuild it.";
const NOT_INSTALLED = (slug) => ({ ok: { product_slug: slug, installed: null, system_wide_copies: [], factory: null } });

const cases = [
  [
    "the refusal that names the kept file is said once, above the cards",
    async ({ context, url }) => {
      const hub = await openHub(context, url, {
        answers: answers({
          "install_state:velmar": NOT_INSTALLED("velmar"),
          // A refusal the library keeps quiet about, as before.
          "install_state:gift_card": { error: { kind: "internal", message: "Something went wrong: no." } },
          download_product: { ok: staged("zorva", "e".repeat(64)) },
        }),
        held: ["install_state:zorva", "update_state:dune_keys"],
      });
      const { page } = hub;
      await page.locator("h1.title", { hasText: "My Products" }).waitFor();
      const notice = page.locator("main.content").getByRole("alert");
      await hub.waitHeld("install_state", "zorva");
      assert.equal(await notice.count(), 0);

      // One card's install_state meets the damaged file; another card's update_state was already
      // reading it and refuses the same way.
      await hub.release("install_state", "zorva", { error: { kind: "internal", message: KEPT } });
      await expectText(notice, KEPT);
      await hub.waitHeld("update_state", "dune_keys");
      await hub.release("update_state", "dune_keys", { error: { kind: "internal", message: KEPT } });
      await until(async () => (await hub.calls("update_state")).length >= 3, "the other refreshes");
      assert.equal(await notice.count(), 1, "said once");
      assert.equal(await card(page, "ZORVA Suite").locator("button.primary").textContent(), "Install");

      const [head, shown, first] = await Promise.all([
        page.locator(".view-head").boundingBox(),
        notice.boundingBox(),
        page.locator("li.cover-card").first().boundingBox(),
      ]);
      assert.ok(shown.y >= head.y + head.height && shown.y + shown.height <= first.y, "between the heading and the cards");
      assert.ok(shown.y + shown.height <= 720, "in view without scrolling");
      await screenshot(page, "library-damaged-record-dark");

      // Installing again rebuilds the record; the refreshes after it find nothing wrong and the
      // notice is not said a second time.
      await card(page, "ZORVA Suite").locator("button.primary").click();
      await hub.waitHeld("install_state", "zorva");
      await hub.release("install_state", "zorva", NOT_INSTALLED("zorva"));
      await hub.waitHeld("update_state", "dune_keys");
      await hub.release("update_state", "dune_keys", { ok: { product_slug: "dune_keys", installed_version: null, latest_version: "3.2.1", status: "not_installed" } });
      await until(async () => (await hub.calls("update_state")).length >= 7, "the refreshes after the install");
      assert.equal(await notice.count(), 1);
      assert.deepEqual(await hub.violations(), []);
      assert.deepEqual(hub.problems, []);
      await hub.close();
    },
  ],
  [
    "the notice goes once the reinstall it asks for has rebuilt the record",
    async ({ context, url }) => {
      const hub = await openHub(context, url, {
        answers: answers({
          "install_state:velmar": NOT_INSTALLED("velmar"),
          download_product: { ok: staged("zorva", "e".repeat(64)) },
          install_product: { ok: null },
        }),
        held: ["install_state:zorva"],
      });
      const { page } = hub;
      await page.locator("h1.title", { hasText: "My Products" }).waitFor();
      const notice = page.locator("main.content").getByRole("alert");
      await hub.waitHeld("install_state", "zorva");
      await hub.release("install_state", "zorva", { error: { kind: "internal", message: KEPT } });
      await expectText(notice, KEPT);

      await card(page, "ZORVA Suite").locator("button.primary").click();
      await hub.waitHeld("install_state", "zorva");
      assert.equal(await notice.count(), 1, "said until the record reads");
      const rebuilt = { product_slug: "zorva", installed: installed("zorva", "1.1.0"), system_wide_copies: [], factory: null };
      await hub.release("install_state", "zorva", { ok: rebuilt });
      await expectText(card(page, "ZORVA Suite").locator("button.primary"), "Reinstall");
      await expectText(notice, "(absent)");
      await screenshot(page, "library-damaged-record-rebuilt-dark");
      assert.deepEqual(hub.problems, []);
      await hub.close();
    },
  ],
  [
    "a wheel that scrolls the cards to their end moves only the cards",
    async ({ context, url }) => {
      // Rows of cards that reach well below the window, so the list has an end to run into.
      const products = Array.from({ length: 12 }, (_, i) => product(`p${i}`, `Product ${i}`, "instrument", "1.0.0", 10_000_000));
      const hub = await openHub(context, url, {
        answers: answers({ list_products: { ok: products }, "install_state:p4": { error: { kind: "internal", message: KEPT } } }),
      });
      const { page } = hub;
      await expectText(page.locator("main.content").getByRole("alert"), KEPT);
      await page.locator("li.cover-card").nth(11).waitFor();
      await page.evaluate(() => addEventListener("wheel", () => (window.__wheels = (window.__wheels ?? 0) + 1), true));
      await nextFrames(page);
      const where = () =>
        page.evaluate(() => {
          const list = document.querySelector("main.content");
          const top = (selector) => document.querySelector(selector).getBoundingClientRect().top;
          return {
            window: { scrolled: document.scrollingElement.scrollTop, sidebar: top(".sidebar"), statusbar: top(".statusbar") },
            listAtEnd: list.scrollTop >= list.scrollHeight - list.clientHeight - 1,
            wheels: window.__wheels ?? 0,
          };
        });
      const before = await where();
      assert.equal(before.listAtEnd, false, "the list is longer than the window");

      const middle = await page.locator("li.cover-card").nth(4).boundingBox();
      await page.mouse.move(middle.x + middle.width / 2, middle.y + middle.height / 2);
      await until(
        async () => {
          if ((await where()).listAtEnd) return true;
          await page.mouse.wheel(0, 120);
          return false;
        },
        "the list scrolled to its end",
      );
      // At its end the list hands further turns of the wheel on to anything else that can scroll.
      const { wheels } = await where();
      for (let turn = 0; turn < 3; turn += 1) await page.mouse.wheel(0, 120);
      await until(async () => (await where()).wheels >= wheels + 3, "the further turns reached the page");
      await nextFrames(page);
      await nextFrames(page);
      await screenshot(page, "library-damaged-record-scrolled-to-end-dark");
      assert.deepEqual((await where()).window, before.window, "the window stays put");
      // Nothing reaches below the window, so the page has nowhere to scroll to.
      const below = await page.evaluate(() => document.scrollingElement.scrollHeight - document.scrollingElement.clientHeight);
      assert.equal(below, 0, "the page is as tall as the window");
      assert.deepEqual(hub.problems, []);
      await hub.close();
    },
  ],
];

export const scenarios = cases.map(([name, run]) => ({
  name: `damaged record: ${name}`,
  run: (t) => run({ context: t.page.context(), url: t.server.url }),
}));

// What a screen reader is told while a job runs: the card and the Downloads view keep their byte
// counts moving on screen, but their live regions change only with the job's state and a coarse
// step of its download, not with each of the thousands of progress events of a large download.
// A failure in the status bar is told as it appears, and the outcome of a check politely.

import assert from "node:assert/strict";
import { accessibleNode } from "./accessibility.mjs";
import { engineOf } from "./engines.mjs";
import { expectText, openHub, screenshot, until } from "./library-harness.mjs";
import { answers, card, installed, staged } from "./library.e2e.mjs";

const TOTAL = 400_000_000;
const EVENTS = 80;

// Records, from now on, what assistive technology is told by live regions under `scope` (regions
// that appear later count too), as WebKitGTK tells it: an element inserted into a region, or a
// region inserted with its words, is told with its text; text changed or added as bare text
// inside a region is kept apart, as changed in place, because WebKitGTK signals nothing for it.
function recordLiveTexts(page, scope) {
  return page.evaluate((selector) => {
    const root = document.querySelector(selector);
    const live = '[aria-live]:not([aria-live="off"]), [role="status"], [role="alert"], [role="log"]';
    const told = [];
    const inPlace = [];
    const regionOf = (node) => (node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement)?.closest(live);
    new MutationObserver((records) => {
      for (const record of records) {
        if (record.type === "characterData") {
          if (regionOf(record.target)) inPlace.push(record.target.data);
          continue;
        }
        const inRegion = regionOf(record.target) !== null && regionOf(record.target) !== undefined;
        for (const node of record.addedNodes) {
          if (node.nodeType === Node.TEXT_NODE) {
            if (inRegion && node.data.trim() !== "") inPlace.push(node.data.trim());
            continue;
          }
          if (node.nodeType !== Node.ELEMENT_NODE) continue;
          const parts = inRegion ? [node] : [node, ...node.querySelectorAll(live)].filter((el) => el.matches(live));
          for (const part of parts) {
            const text = part.textContent.trim();
            if (text !== "") told.push(text);
          }
        }
      }
    }).observe(root, { subtree: true, childList: true, characterData: true });
    window.__told = told;
    window.__changedInPlace = inPlace;
  }, scope);
}

// What was told by changing text in place (WebKitGTK's screen reader hears none of it).
const changedInPlace = (page) => page.evaluate(() => [...window.__changedInPlace]);

const told = (page) => page.evaluate(() => [...window.__told]);

async function assertFewTold(page, most) {
  const texts = await told(page);
  assert.ok(texts.length <= most, `${EVENTS} progress events were told ${texts.length} times: ${texts.slice(0, 4).join(" / ")} …`);
}

// Sends the download's events one by one and waits until each is drawn.
async function download(hub, slug, shownText) {
  for (let i = 1; i <= EVENTS; i += 1) {
    const received = Math.round((TOTAL * i) / EVENTS);
    await hub.emit({ product_slug: slug, received, total: TOTAL, component: "plugin" });
    if (i < EVENTS) await expectText(shownText(), `${(received / 1e6).toFixed(1)} MB of ${(TOTAL / 1e6).toFixed(1)} MB`);
  }
}

const cases = [
  [
    "a card's live region tells states and quarter steps, while its byte count moves with every event",
    async ({ context, url }) => {
      const hub = await openHub(context, url, {
        answers: answers({ download_product: { ok: staged("zorva", "d".repeat(64)) } }),
        held: ["download_product", "install_product"],
      });
      const { page } = hub;
      await page.locator("h1.title", { hasText: "My Products" }).waitFor();
      const zorva = card(page, "ZORVA Suite");
      // The ZORVA card alone: the others' closed dialogs have status lines of their own.
      await recordLiveTexts(page, "ul.covers > li:nth-child(2)");
      await zorva.locator("button.primary").click();
      await hub.waitHeld("download_product", "zorva");
      await download(hub, "zorva", () => zorva.locator(".progress-wrap p"));
      await expectText(zorva.locator(".progress-wrap p"), "Checking the signature…");
      await assertFewTold(page, 6);
      await screenshot(page, "announcements-card-verifying-dark");
      await hub.release("download_product", "zorva", { ok: staged("zorva", "d".repeat(64)) });
      await hub.waitHeld("install_product", "zorva");
      await hub.release("install_product", "zorva", { ok: null });
      await zorva.locator("button.primary").waitFor();
      await expectText(zorva.getByText("ZORVA Suite: done"), "ZORVA Suite: done");

      assert.deepEqual(await told(page), [
        "ZORVA Suite: downloading",
        "ZORVA Suite: downloading, 0%",
        "ZORVA Suite: downloading, 25%",
        "ZORVA Suite: downloading, 50%",
        "ZORVA Suite: downloading, 75%",
        "ZORVA Suite: verifying",
        "ZORVA Suite: installing",
        "ZORVA Suite: done",
      ]);
      assert.deepEqual(await changedInPlace(page), []);
      // The told words are not drawn.
      const box = await zorva.locator('[aria-live="polite"]').boundingBox();
      assert.ok(box === null || (box.width <= 1 && box.height <= 1), `drawn at ${JSON.stringify(box)}`);
      await hub.close();
    },
  ],
  [
    "the Downloads view's live region tells the same, a failure included",
    async ({ context, url }) => {
      const refusal = "The package is not signed by ZORVA Works.";
      const hub = await openHub(context, url, { answers: answers(), held: ["download_product"] });
      const { page } = hub;
      await page.locator("h1.title", { hasText: "My Products" }).waitFor();
      await page.locator(".sidebar-nav button.tab", { hasText: "Downloads" }).click();
      await page.locator("h1.title", { hasText: "Downloads" }).waitFor();
      await page.locator(".sidebar-nav button.tab", { hasText: "My Products" }).click();
      await card(page, "Dune Keys").locator("button.primary").click();
      await hub.waitHeld("download_product", "dune_keys");
      await page.locator(".sidebar-nav button.tab", { hasText: "Downloads" }).click();
      await recordLiveTexts(page, "main.content");
      await download(hub, "dune_keys", () => page.locator("ul.jobs .progress-wrap p"));
      await assertFewTold(page, 6);
      await screenshot(page, "announcements-downloads-verifying-dark");
      await hub.release("download_product", "dune_keys", { error: { kind: "untrusted", message: refusal } });
      await expectText(page.locator("ul.jobs .notice-error"), refusal);

      const texts = await told(page);
      assert.deepEqual(texts.filter((text) => text.startsWith("Dune Keys:")), [
        "Dune Keys: downloading, 0%",
        "Dune Keys: downloading, 25%",
        "Dune Keys: downloading, 50%",
        "Dune Keys: downloading, 75%",
        "Dune Keys: verifying",
        `Dune Keys: failed. ${refusal}`,
      ]);
      // Besides those, only the failure's own alert.
      assert.deepEqual(texts.filter((text) => !text.startsWith("Dune Keys:")), [refusal]);
      assert.deepEqual(await changedInPlace(page), []);
      await hub.close();
    },
  ],
  [
    "a card tells a second job of its product and an uninstall, each by inserting its words",
    async ({ context, url }) => {
      const refusal = "The package is not signed by ZORVA Works.";
      const hub = await openHub(context, url, {
        answers: answers({
          "install_state:dune_keys": {
            ok: { product_slug: "dune_keys", installed: installed("dune_keys", "3.2.1"), system_wide_copies: [], factory: null },
          },
          uninstall_product: { ok: null },
        }),
      });
      const { page } = hub;
      await page.locator("h1.title", { hasText: "My Products" }).waitFor();
      const dune = card(page, "Dune Keys");
      await recordLiveTexts(page, "ul.covers");
      const toldOfDune = async () => (await told(page)).filter((text) => text.startsWith("Dune Keys:"));
      const toldLast = (text) => until(async () => (await toldOfDune()).at(-1) === text, `"${text}" told`);

      await dune.locator("button.primary", { hasText: "Reinstall" }).click();
      await toldLast("Dune Keys: done");
      await hub.setAnswer("download_product", { error: { kind: "untrusted", message: refusal } });
      await dune.locator("button.primary", { hasText: "Reinstall" }).click();
      await toldLast(`Dune Keys: failed. ${refusal}`);
      await dune.locator("summary").click();
      await dune.locator(".menu-item", { hasText: "Uninstall" }).click();
      await toldLast("Dune Keys: uninstalled");

      const outcomes = (await toldOfDune()).filter((text) => !/: (downloading|verifying|installing)/.test(text));
      assert.deepEqual(outcomes, ["Dune Keys: done", `Dune Keys: failed. ${refusal}`, "Dune Keys: uninstalled"]);
      assert.deepEqual(await changedInPlace(page), []);
      await hub.close();
    },
  ],
  [
    "a status-bar failure is told as it appears, the check's and the installer's",
    async ({ context, url }) => {
      const checkFailed = "Could not check for a newer Hub (the release feed was answered with status 503 and no release).";
      const installFailed = "The update could not be installed (its signature does not match the release feed's key).";
      const hub = await openHub(context, url, {
        answers: answers({ check_hub_update: { error: { kind: "server", message: checkFailed } } }),
      });
      const { page } = hub;
      await page.locator("h1.title", { hasText: "My Products" }).waitFor();
      await recordLiveTexts(page, "footer.statusbar");
      const link = page.locator("footer.statusbar button.linkish");
      await link.click();
      const message = page.locator("footer.statusbar .hub-version-error");
      await expectText(message, checkFailed);
      assert.equal((await accessibleNode(page, message)).role, "alert");

      await hub.setAnswer("check_hub_update", {
        ok: { available: true, current_version: "0.1.11", new_version: "0.2.0", notes: null },
      });
      await hub.setAnswer("install_hub_update", { error: { kind: "server", message: installFailed } });
      await link.click();
      await expectText(link, "Update to 0.2.0");
      await link.click();
      await expectText(message, installFailed);
      await screenshot(page, "announcements-statusbar-install-failed-dark");
      // Between the two failures, the check that found the update told its outcome.
      assert.deepEqual(await told(page), [checkFailed, "Update to 0.2.0", installFailed]);
      assert.deepEqual(await changedInPlace(page), []);
      await hub.close();
    },
  ],
  [
    "a check's outcome is told politely while the link keeps focus, and again when it is the same",
    async ({ context, url }) => {
      const nothing = { available: false, current_version: "0.1.11", new_version: null, notes: null };
      const newer = { available: true, current_version: "0.1.11", new_version: "0.2.0", notes: null };
      const hub = await openHub(context, url, { answers: answers(), held: ["check_hub_update"] });
      const { page } = hub;
      await page.locator("h1.title", { hasText: "My Products" }).waitFor();
      const link = page.locator("footer.statusbar button.linkish");
      const region = page.locator('footer.statusbar [role="status"]');
      const before = await page.locator("footer.statusbar").boundingBox();
      await recordLiveTexts(page, "footer.statusbar");

      // From the keyboard, as the link keeps focus through "Checking…".
      await link.focus();
      const outcomes = [
        [nothing, "Up to date"],
        [nothing, "Up to date"],
        [newer, "Update to 0.2.0"],
      ];
      for (const [index, [answer, text]] of outcomes.entries()) {
        await page.keyboard.press("Enter");
        await hub.waitHeld("check_hub_update");
        await expectText(link, "Checking…");
        await hub.release("check_hub_update", null, { ok: answer });
        await expectText(link, text);
        await expectText(region, text);
        assert.equal((await hub.calls("check_hub_update")).length, index + 1);
      }
      assert.deepEqual(await told(page), ["Up to date", "Up to date", "Update to 0.2.0"]);
      assert.deepEqual(await changedInPlace(page), []);
      assert.equal(await link.evaluate((element) => element === document.activeElement), true, "the link keeps focus");

      // The engine's own tree has it as a polite status (WebKitGTK's WebDriver gives no live
      // property; a status is polite by definition).
      const node = await accessibleNode(page, region);
      assert.deepEqual([node.role, node.live], ["status", engineOf(page) === "webkit" ? null : "polite"], JSON.stringify(node));
      // Not drawn, and nothing moved for it: the bar keeps its place and the page does not scroll.
      const box = await region.boundingBox();
      assert.ok(box === null || (box.width <= 1 && box.height <= 1), `drawn at ${JSON.stringify(box)}`);
      assert.deepEqual(await page.locator("footer.statusbar").boundingBox(), before);
      const below = await page.evaluate(() => document.scrollingElement.scrollHeight - document.scrollingElement.clientHeight);
      assert.equal(below, 0, "the page is as tall as the window");
      await screenshot(page, "announcements-statusbar-update-found-dark");
      assert.deepEqual(hub.problems, []);
      await hub.close();
    },
  ],
];

export const scenarios = cases.map(([name, run]) => ({
  name: `announcements: ${name}`,
  run: (t) => run({ context: t.page.context(), url: t.server.url }),
}));

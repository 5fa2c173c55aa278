// What the window draws, checked from the drawing itself (pixels, geometry, the element under a
// point) rather than from class names: labels that are never cut, focus rings only for the
// keyboard, a hover you can see and a status bar that stays one line.

import assert from "node:assert/strict";
import { expectText, openHub, screenshot, until } from "./library-harness.mjs";
import { answers, card } from "./library.e2e.mjs";
import { differingShare, nextFrames, pixelsAround } from "./drawing.mjs";
import { pixelsNear } from "./png.mjs";

const ACCENT = [0xff, 0xa1, 0x4f];

async function shown(page) {
  await page.locator("h1.title", { hasText: "My Products" }).waitFor();
}

// Every element that clips its own content and is narrower than that content, with the text it
// cuts. Data the user brings (e-mail addresses, folder paths: selectable) may be cut; a label never.
function cutLabels(page) {
  return page.evaluate(() => {
    const cut = [];
    for (const element of document.body.querySelectorAll("*")) {
      if (element.closest("[data-selectable]") || element.getClientRects().length === 0) continue;
      const style = getComputedStyle(element);
      if (style.overflowX === "visible" && style.textOverflow !== "ellipsis") continue;
      if (element.scrollWidth > element.clientWidth) {
        cut.push(`${element.textContent.trim().slice(0, 40)} (needs ${element.scrollWidth} px, has ${element.clientWidth})`);
      }
    }
    return [...new Set(cut)];
  });
}

// A larger default font size (rem follows the web view's default) and a wider interface font,
// as a desktop set to large text or another system font gives them.
const FONT_SETTINGS = [
  ["the default fonts", {}],
  ["a larger default font size", { rootSize: "20px" }],
  ["a wider interface font", { sans: '"DejaVu Sans Mono", monospace' }],
  ["both", { rootSize: "20px", sans: '"DejaVu Sans Mono", monospace' }],
];

function applyFonts(page, { rootSize = "", sans = "" }) {
  return page.evaluate(
    ([size, family]) => {
      document.documentElement.style.fontSize = size;
      if (family) document.documentElement.style.setProperty("--sans", family);
      else document.documentElement.style.removeProperty("--sans");
    },
    [rootSize, sans],
  );
}

// Focus as a keyboard user gets it: by Tab (WebKitGTK rings a control a script focuses after a
// key only when the focus it takes over came from the keyboard too).
async function tabTo(page, locator) {
  await locator.focus();
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Tab");
  assert.ok(await locator.evaluate((element) => element === document.activeElement), "Tab comes back");
}

// Opens a dialog with the pointer or the keyboard.
const OPENERS = {
  async "Installation details"(page, how) {
    const velmar = card(page, "Velmar");
    if (how === "pointer") {
      await velmar.locator("summary.menu-button").click();
      await velmar.locator(".menu-list button", { hasText: "Installation details" }).click();
    } else {
      await tabTo(page, velmar.locator("summary.menu-button"));
      await page.keyboard.press("Enter");
      await velmar.locator(".menu-list").waitFor();
      await page.keyboard.press("Tab");
      await page.keyboard.press("Enter");
    }
    await page.getByRole("dialog", { name: "Velmar · Installation details" }).waitFor();
  },
  async "Release notes"(page, how) {
    const velmar = card(page, "Velmar");
    if (how === "pointer") {
      await velmar.locator("summary.menu-button").click();
      await velmar.locator(".menu-list button", { hasText: "Release notes" }).click();
    } else {
      await tabTo(page, velmar.locator("summary.menu-button"));
      await page.keyboard.press("Enter");
      await velmar.locator(".menu-list").waitFor();
      await page.keyboard.press("Tab");
      await page.keyboard.press("Tab");
      await page.keyboard.press("Enter");
    }
    await page.locator("dialog.notes-dialog[open]").waitFor();
  },
  async Preferences(page, how) {
    const opener = page.locator(".sidebar-foot button.tab");
    if (how === "pointer") await opener.click();
    else {
      await tabTo(page, opener);
      await page.keyboard.press("Enter");
    }
    await page.getByRole("dialog", { name: "Preferences" }).waitFor();
  },
};

const cases = [
  [
    "no label is cut, with larger or wider fonts too",
    async ({ context, url }) => {
      const hub = await openHub(context, url, { answers: answers() });
      const { page } = hub;
      await shown(page);
      const found = [];
      for (const [setting, fonts] of FONT_SETTINGS) {
        await applyFonts(page, fonts);
        await nextFrames(page);
        for (const text of await cutLabels(page)) found.push(`${setting}, library: ${text}`);
        await page.locator(".sidebar-foot button.tab").click();
        const dialog = page.getByRole("dialog", { name: "Preferences" });
        for (const pane of ["My Account", "General", "File management"]) {
          await dialog.getByRole("button", { name: pane }).click();
          await dialog.locator("h2.pane-title", { hasText: pane }).waitFor();
          await nextFrames(page);
          for (const text of await cutLabels(page)) found.push(`${setting}, ${pane}: ${text}`);
        }
        if (setting !== "the default fonts") await screenshot(page, `preferences-files-${setting.replaceAll(" ", "-")}`);
        else await screenshot(page, "preferences-files");
        await page.keyboard.press("Escape");
        await dialog.waitFor({ state: "detached" });
      }
      assert.deepEqual(found, []);
      await hub.close();
    },
  ],
  [
    "a focus ring shows for the keyboard, never after the pointer",
    async ({ context, url }) => {
      const hub = await openHub(context, url, { answers: answers() });
      const { page } = hub;
      await shown(page);
      const seen = [];
      for (const dialog of Object.keys(OPENERS)) {
        for (const how of ["pointer", "keyboard"]) {
          await OPENERS[dialog](page, how);
          // The pointer rests on the page's corner, away from anything that lights up under it.
          await page.mouse.move(1, 1);
          await nextFrames(page);
          const box = await page.evaluate(() => {
            const r = document.activeElement.getBoundingClientRect();
            return { x: r.x, y: r.y, width: r.width, height: r.height, inDialog: document.activeElement.closest("dialog, .modal") !== null };
          });
          assert.ok(box.inDialog, `${dialog} (${how}) takes focus`);
          const focused = await pixelsAround(page, box);
          await page.evaluate(() => document.activeElement.blur());
          await nextFrames(page);
          const unfocused = await pixelsAround(page, box);
          const ring = differingShare(focused, unfocused) > 0 && pixelsNear(focused, ACCENT) > pixelsNear(unfocused, ACCENT);
          seen.push(`${dialog} by ${how}: ${ring ? "ring" : "no ring"}`);
          if (how === "keyboard") await screenshot(page, `focus-ring-${dialog.replaceAll(" ", "-")}-keyboard`);
          await page.keyboard.press("Escape");
          await until(async () => (await page.locator("dialog[open], .scrim").count()) === 0, `${dialog} closed`);
        }
      }
      assert.deepEqual(seen, [
        "Installation details by pointer: no ring",
        "Installation details by keyboard: ring",
        "Release notes by pointer: no ring",
        "Release notes by keyboard: ring",
        "Preferences by pointer: no ring",
        "Preferences by keyboard: ring",
      ]);
      await OPENERS["Installation details"](page, "pointer");
      await screenshot(page, "installation-details-opened-by-pointer");
      await hub.close();
    },
  ],
  [
    "a long update-check error keeps the status bar to one line",
    async ({ context, url }) => {
      const message =
        "Something went wrong: could not check for updates: the release feed at the update server answered " +
        "with a certificate that does not match its name, and the connection was closed before any release was read";
      const hub = await openHub(context, url, {
        answers: answers({ check_hub_update: { error: { kind: "network", message } } }),
      });
      const { page } = hub;
      await shown(page);
      const bar = page.locator("footer.statusbar, .statusbar").first();
      const before = await bar.boundingBox();
      await page.getByRole("button", { name: "Check for updates" }).click();
      const error = page.locator(".hub-version > .pending", { hasText: "could not check" });
      await expectText(error, message);
      await nextFrames(page);
      const after = await bar.boundingBox();
      assert.deepEqual([after.y, after.height], [before.y, before.height], "the status bar keeps its height");
      const drawn = await error.evaluate((element) => {
        const range = document.createRange();
        range.selectNodeContents(element);
        const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
        const r = element.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + 4, r.top + r.height / 2);
        return { lines: lines.size, right: r.right, inView: r.right <= innerWidth, hit: hit === element || element.contains(hit) };
      });
      assert.deepEqual([drawn.inView, drawn.hit], [true, true], `the message is drawn in the bar (${drawn.right})`);
      assert.equal(drawn.lines, 1, "the message takes one line");
      // The whole text is there for a pointer resting on it and for a screen reader.
      assert.equal(await error.getAttribute("title"), message);
      assert.equal(await error.textContent(), message);
      await screenshot(page, "statusbar-long-update-error");
      await hub.close();
    },
  ],
  [
    "the keyboard reaches a cut status-bar failure, and its whole text is drawn while it has focus, until Escape",
    async ({ context, url }) => {
      const message =
        "Could not check for a newer Hub (the release feed was answered with status 503 by the update server, " +
        "which says it is down for maintenance until the next release has been signed and published).";
      const hub = await openHub(context, url, {
        answers: answers({ check_hub_update: { error: { kind: "server", message } } }),
      });
      const { page } = hub;
      await shown(page);
      const link = page.locator("footer.statusbar button.linkish");
      const error = page.locator(".hub-version > .hub-version-error");
      const whole = page.locator(".hub-version-error-whole");
      await link.click();
      await expectText(error, message);
      await page.mouse.move(1, 1);
      await nextFrames(page);
      const bar = await page.locator("footer.statusbar").boundingBox();
      const cut = await error.evaluate((element) => element.scrollWidth > element.clientWidth);
      assert.equal(cut, true, "the message is cut in the bar");
      const unfocused = await pixelsAround(page, bar, 0);

      // As a keyboard user goes on from the link that failed.
      await link.focus();
      await page.keyboard.press("Tab");
      assert.equal(await error.evaluate((element) => element === document.activeElement), true, "Tab goes on to the message");
      await whole.waitFor();
      await nextFrames(page);
      await screenshot(page, "statusbar-failure-whole-by-keyboard");
      const drawn = await whole.evaluate((element) => {
        const r = element.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return {
          left: r.left,
          width: r.width,
          top: r.top,
          bottom: r.bottom,
          inWindow: r.left >= 0 && r.top >= 0 && r.right <= innerWidth,
          onTop: hit === element,
          fits: element.scrollWidth <= element.clientWidth && element.scrollHeight <= element.clientHeight,
          text: element.dataset.text,
        };
      });
      assert.equal(drawn.text, message);
      assert.ok(drawn.bottom <= bar.y, `drawn above the status bar (${drawn.bottom} > ${bar.y})`);
      assert.deepEqual([drawn.inWindow, drawn.onTop, drawn.fits], [true, true, true], "drawn whole, in the window, over the page");
      // Two lines or more, not the cut single line over again.
      assert.ok(drawn.bottom - drawn.top > 2 * (await error.boundingBox()).height, "the text wraps");
      // The bar itself is drawn as before, its focus ring aside.
      assert.deepEqual(await page.locator("footer.statusbar").boundingBox(), bar);

      // Escape puts the whole text away from what it covers, leaves focus on the message, and is
      // heard by nothing else (the menus and the Preferences window listen on the document).
      await page.evaluate(() => {
        window.__escapesHeard = 0;
        document.addEventListener("keydown", (event) => {
          if (event.key === "Escape") window.__escapesHeard += 1;
        });
      });
      await page.keyboard.press("Escape");
      await whole.waitFor({ state: "hidden" });
      await nextFrames(page);
      const afterEscape = await error.evaluate((element, [x, y]) => {
        const hit = document.elementFromPoint(x, y);
        return {
          focused: element === document.activeElement,
          heard: window.__escapesHeard,
          uncovered: hit !== null && !hit.closest(".statusbar"),
        };
      }, [drawn.left + drawn.width / 2, (drawn.top + drawn.bottom) / 2]);
      assert.deepEqual(afterEscape, { focused: true, heard: 0, uncovered: true }, "Escape puts it away and nothing else");
      await screenshot(page, "statusbar-failure-whole-put-away");
      assert.deepEqual(await page.locator("footer.statusbar").boundingBox(), bar);

      // Focused again, it is drawn again.
      await page.keyboard.press("Shift+Tab");
      await page.keyboard.press("Tab");
      assert.equal(await error.evaluate((element) => element === document.activeElement), true, "Tab goes back to the message");
      await whole.waitFor();
      assert.equal(await whole.evaluate((element) => element.dataset.text), message);

      await page.keyboard.press("Shift+Tab");
      await whole.waitFor({ state: "hidden" });
      await page.evaluate(() => document.activeElement.blur());
      await nextFrames(page);
      assert.equal(differingShare(unfocused, await pixelsAround(page, bar, 0)), 0, "the bar is drawn as it was");
      await hub.close();
    },
  ],
];

export const scenarios = cases.map(([name, run]) => ({
  name: `drawn: ${name}`,
  run: (t) => run({ context: t.page.context(), url: t.server.url }),
}));

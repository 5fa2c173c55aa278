// The shell as a new user meets it: many products, long names, slow and failing commands and the
// keyboard alone. Each scenario opens its own page against the scripted bridge of the library
// harness, in dark and light where the look is at stake.

import assert from "node:assert/strict";
import { expectText, openHub, screenshot, until } from "./library-harness.mjs";
import { colourAt, differingShare, paletteColour, pixelsAround, sameColour } from "./drawing.mjs";
import { answers, card, installed, product, staged } from "./library.e2e.mjs";

const SETTINGS = {
  download_dir: "/home/ada/Downloads/ZORVA",
  plugin_dir: "/home/ada/.vst3",
  content_dir: "/home/ada/ZORVA Content",
  locations_are_default: true,
};
const READ_ONLY = "Something went wrong: could not save your preferences: read-only file system";
const KEYRING_LOCKED = "Something went wrong: could not delete the stored sign-in: the keyring is locked";

function many(count) {
  return Array.from({ length: count }, (_, i) =>
    product(`p${String(i).padStart(3, "0")}`, `Product ${i}`, "instrument", "1.0.0", 10_000_000 + i),
  );
}

// The same answer for every slug, so the count of commands tells everything.
function plainState() {
  return {
    install_state: { ok: null },
    update_state: { ok: { product_slug: "x", installed_version: null, latest_version: "1.0.0", status: "not_installed" } },
  };
}

async function shown(page) {
  await page.locator("h1.title", { hasText: "My Products" }).waitFor();
}

async function goTo(page, label) {
  await page.locator(".sidebar-nav button.tab", { hasText: label }).click();
}

const activeIn = (page, selector) =>
  page.evaluate((s) => document.activeElement?.closest(s) !== null && document.activeElement !== document.body, selector);

// Text pieces under `locator` that match `pattern` and are drawn on more than one line.
function brokenPieces(locator, pattern) {
  return locator.evaluateAll(
    (elements, source) => {
      const broken = [];
      for (const element of elements) {
        const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          for (const match of node.data.matchAll(new RegExp(source, "g"))) {
            const range = document.createRange();
            range.setStart(node, match.index);
            range.setEnd(node, match.index + match[0].length);
            const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
            if (lines.size > 1) broken.push(match[0]);
          }
        }
      }
      return broken;
    },
    pattern,
  );
}

// What of the dialog's title, "Close", error message and focused element is not drawn where it is:
// each must lie inside the dialog's and its scrolling body's visible box and be the topmost thing at
// its middle.
function hiddenInDialog(dialog) {
  return dialog.evaluate((d) => {
    const parts = {
      title: d.querySelector("h2"),
      close: d.querySelector(".notes-head button"),
      message: d.querySelector("[role=alert]"),
      focus: document.activeElement,
    };
    const inside = (r, box) => r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5 && r.left >= box.left - 0.5 && r.right <= box.right + 0.5;
    return Object.entries(parts)
      .filter(([, element]) => {
        if (!element || !d.contains(element)) return true;
        const r = element.getBoundingClientRect();
        const boxes = [d, element.closest(".installation-details")].filter(Boolean).map((e) => e.getBoundingClientRect());
        if (!boxes.every((box) => inside(r, box))) return true;
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return !(hit && (hit === element || element.contains(hit)));
      })
      .map(([name]) => name);
  });
}

// Screenshots in both palettes from one page: it opens dark, and light is switched on the root
// element (colours change with a 0.12 s transition, which is let run out first).
async function shotBoth(page, name) {
  // A colour transition still under way is a CSSTransition not yet finished (WebKit lists
  // finished ones too).
  const settle = () =>
    page.waitForFunction(() =>
      document.getAnimations().every((animation) => typeof animation.transitionProperty !== "string" || animation.playState === "finished"),
    );
  await screenshot(page, `${name}-dark`);
  await page.evaluate(() => document.documentElement.setAttribute("data-theme", "light"));
  await settle();
  await screenshot(page, `${name}-light`);
  await page.evaluate(() => document.documentElement.setAttribute("data-theme", "dark"));
  await settle();
}

async function noProblems(hub, allowed = []) {
  assert.deepEqual(await hub.violations(), []);
  assert.deepEqual(
    hub.problems.filter((text) => !allowed.some((pattern) => pattern.test(text))),
    [],
  );
}

const cases = [
  [
    "each view opens at its top",
    async ({ context, url }) => {
      const refusal = { kind: "server", message: "The download service did not answer. Try again in a minute." };
      const hub = await openHub(context, url, {
        answers: answers({ list_products: { ok: many(30) }, ...plainState(), download_product: { error: refusal } }),
      });
      const { page } = hub;
      await shown(page);
      // Twelve failed jobs make the Downloads view longer than the window.
      const installs = page.locator("li.cover-card button.primary");
      for (let i = 0; i < 12; i += 1) await installs.nth(i).click();
      await until(async () => (await hub.calls("download_product")).length === 12, "twelve jobs");

      const content = page.locator("main.content");
      const top = () => content.evaluate((main) => main.scrollTop);
      await content.evaluate((main) => (main.scrollTop = main.scrollHeight));
      assert.ok((await top()) > 500, "the library scrolls");
      await goTo(page, "Downloads");
      await page.locator("h1.title", { hasText: "Downloads" }).waitFor();
      assert.ok(await content.evaluate((main) => main.scrollHeight > main.clientHeight + 500), "Downloads scrolls too");
      assert.equal(await top(), 0);
      const clear = await page.getByRole("button", { name: "Clear" }).boundingBox();
      assert.ok(clear.y > 0 && clear.y < 720, `"Clear" is in view (${clear.y})`);

      await content.evaluate((main) => (main.scrollTop = main.scrollHeight));
      await goTo(page, "My Products");
      await shown(page);
      assert.equal(await top(), 0);
      await noProblems(hub);
      await hub.close();
    },
  ],
  [
    "Preferences takes focus, keeps it and gives it back",
    async ({ context, url }) => {
      const hub = await openHub(context, url, {
        answers: answers({
          set_theme: { ok: { ...SETTINGS, theme: "light" } },
          choose_location: { error: { kind: "internal", message: READ_ONLY } },
        }),
      });
      const { page } = hub;
      await shown(page);
      const opener = page.locator(".sidebar-foot button.tab");
      const dialog = page.getByRole("dialog", { name: "Preferences" });

      await opener.focus();
      await page.keyboard.press("Enter");
      await dialog.waitFor();
      assert.equal(await page.evaluate(() => document.activeElement.textContent), "My Account");
      for (let i = 0; i < 10; i += 1) {
        await page.keyboard.press("Tab");
        assert.ok(await activeIn(page, ".modal"), `Tab ${i + 1} stays in the window`);
      }
      for (let i = 0; i < 4; i += 1) {
        await page.keyboard.press("Shift+Tab");
        assert.ok(await activeIn(page, ".modal"), `Shift+Tab ${i + 1} stays in the window`);
      }
      assert.equal(await page.locator(".shell").evaluate((shell) => shell.inert), true);
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      assert.ok(await activeIn(page, ".sidebar-foot"), "Escape gives focus back to Preferences");

      await opener.click();
      await dialog.locator(".modal-close").click();
      await dialog.waitFor({ state: "detached" });
      assert.ok(await activeIn(page, ".sidebar-foot"), "the close button gives focus back to Preferences");

      // The theme choices are one radio group: one tab stop, the arrow keys choose.
      await opener.click();
      await dialog.getByRole("button", { name: "General" }).click();
      const radios = dialog.getByRole("radio");
      assert.deepEqual(await radios.evaluateAll((all) => all.map((r) => r.tabIndex)), [0, -1, -1]);
      await radios.nth(0).focus();
      await page.keyboard.press("ArrowRight");
      assert.ok(await radios.nth(1).evaluate((radio) => radio === document.activeElement));
      await dialog.locator('.choice[aria-checked="true"]', { hasText: "Light" }).waitFor();
      assert.deepEqual(await hub.calls("set_theme"), [{ theme: "light" }]);
      await page.keyboard.press("End");
      assert.deepEqual((await hub.calls("set_theme")).at(-1), { theme: "system" });
      await noProblems(hub);
      await hub.close();
    },
  ],
  [
    "Preferences: the error clears the close button, links line up, Log out stays red on hover",
    async ({ context, url }) => {
      const hub = await openHub(context, url, {
        answers: answers({ choose_location: { error: { kind: "internal", message: READ_ONLY } } }),
      });
      const { page } = hub;
      await shown(page);
      await page.locator(".sidebar-foot button.tab").click();
      const dialog = page.getByRole("dialog", { name: "Preferences" });
      await dialog.getByRole("button", { name: "File management" }).click();
      const row = dialog.locator(".locations li").first().locator(".row");
      const change = await row.getByRole("button", { name: "Change…" }).boundingBox();
      const reveal = await row.getByRole("button", { name: "Show in Finder" }).boundingBox();
      const middle = (box) => box.y + box.height / 2;
      assert.ok(Math.abs(middle(change) - middle(reveal)) <= 1, `Show in Finder in line (${middle(change)}, ${middle(reveal)})`);

      await row.getByRole("button", { name: "Change…" }).click();
      const notice = dialog.getByRole("alert");
      await expectText(notice, READ_ONLY);
      const a = await notice.boundingBox();
      const b = await dialog.locator(".modal-close").boundingBox();
      const overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
      assert.equal(overlap, false, "the notice keeps clear of the close button");
      await shotBoth(page, "preferences-error-clear");

      await dialog.getByRole("button", { name: "My Account" }).click();
      const logOut = dialog.getByRole("button", { name: "Log out" });
      // In each palette the hover is drawn: the button's fill turns from the panel's colour to the
      // palette's danger background, and its border stays the colour of its text.
      const box = await logOut.boundingBox();
      const fillOf = (image) => colourAt(image, 4, image.height / 2);
      for (const theme of ["dark", "light"]) {
        await page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
        await page.mouse.move(1, 1);
        const panel = await paletteColour(page, "--panel");
        let resting;
        await until(async () => sameColour(fillOf((resting = await pixelsAround(page, box, 0))), panel), `Log out at rest (${theme})`);
        await logOut.hover();
        const dangerBg = await paletteColour(page, "--danger-bg");
        let hovered;
        await until(async () => sameColour(fillOf((hovered = await pixelsAround(page, box, 0))), dangerBg), `Log out hovered (${theme})`);
        assert.ok(differingShare(resting, hovered, 2) > 0.5, `the hover changes most of the button (${theme})`);
        assert.ok(await logOut.evaluate((button) => getComputedStyle(button).borderTopColor === getComputedStyle(button).color));
      }
      await page.evaluate(() => document.documentElement.setAttribute("data-theme", "dark"));
      await shotBoth(page, "preferences-log-out-hover");
      await noProblems(hub);
      await hub.close();
    },
  ],
  [
    "the indeterminate bar moves, and stands still for reduced motion",
    async ({ context, url }) => {
      const hub = await openHub(context, url, { answers: answers(), held: ["download_product"] });
      const { page } = hub;
      await shown(page);
      await card(page, "Dune Keys").locator("button.primary").click();
      await hub.waitHeld("download_product", "dune_keys");
      await hub.emit({ product_slug: "dune_keys", received: 45_600_000, total: 45_600_000, component: "plugin" });
      await goTo(page, "Downloads");
      const bar = page.locator("ul.jobs li.card progress");
      await expectText(page.locator("ul.jobs li.card .product .label"), "verifying");
      assert.equal(await bar.evaluate((p) => p.hasAttribute("value")), false);
      assert.notEqual(await bar.evaluate((p) => getComputedStyle(p).animationName), "none");
      const first = await bar.screenshot();
      await until(async () => !first.equals(await bar.screenshot()), "the bar to move");
      await shotBoth(page, "downloads-verifying");

      await page.emulateMedia({ reducedMotion: "reduce" });
      assert.equal(await bar.evaluate((p) => getComputedStyle(p).animationName), "none");
      assert.match(await bar.evaluate((p) => getComputedStyle(p).backgroundImage), /gradient/);
      await shotBoth(page, "downloads-verifying-still");
      await page.emulateMedia({ reducedMotion: "no-preference" });
      await noProblems(hub);
      await hub.close();
    },
  ],
  [
    "a long version beside a long name",
    async ({ context, url }) => {
      const name = "Harmonic Resonator Collection";
      const products = [
      product("harmonic", name, "instrument", "2026.11.3-beta.7+build.4411", 52_400_000),
      product("tides", "Tides of the Northern Lighthouse", "expansion", "1.0.2", 999_960_000),
      product("velmar", "Velmar", "instrument", "2.0.0", 1_234_567_890),
      ];
      const hub = await openHub(context, url, { answers: answers({ list_products: { ok: products }, ...plainState() }) });
      const { page } = hub;
      await shown(page);
      for (const title of [name, "Tides of the Northern Lighthouse"]) {
        const heading = card(page, title).locator(".cover-title h2");
        assert.deepEqual(await brokenPieces(heading, "\\S+"), [], `${title} breaks inside a word`);
        const width = await heading.evaluate((h) => h.getBoundingClientRect().width);
        assert.ok(width >= 120, `${title} keeps a readable width (${width})`);
      }
      const box = await card(page, name).boundingBox();
      const label = await card(page, name).locator(".cover-title .label").boundingBox();
      assert.ok(label.x + label.width <= box.x + box.width, "the version stays inside the card");
      await shotBoth(page, "library-long-names");
      await noProblems(hub);
      await hub.close();
    },
  ],
  [
    "200 products: cards on screen first, a few commands at a time",
    async ({ context, url }) => {
      const products = many(200);
      const hub = await openHub(context, url, {
        answers: answers({
          list_products: { ok: products },
          ...plainState(),
          download_product: { ok: staged("p000", "c".repeat(64)) },
        }),
        held: ["install_state"],
        slow: { update_state: 2 },
      });
      const { page } = hub;
      await shown(page);
      await until(async () => (await page.evaluate(() => window.__mock.waiting.length)) > 0, "the first refreshes");
      assert.ok((await hub.peak()) <= 4, `at most four at once (${await hub.peak()})`);

      // Scrolled to the end (once the last cards are drawn), the cards now on screen are asked for next.
      await page.waitForFunction(() => document.querySelectorAll("li.cover-card").length === 200);
      await page.locator("main.content").evaluate((main) => (main.scrollTop = main.scrollHeight));
      await page.waitForFunction(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)))));
      const onScreen = await page.locator("li.cover-card").evaluateAll((cards) => {
        const view = document.querySelector("main.content").getBoundingClientRect();
        return cards
          .filter((c) => {
            const r = c.getBoundingClientRect();
            return r.bottom > view.top && r.top < view.bottom;
          })
          .map((c) => c.querySelector("h2").textContent);
      });
      assert.ok(onScreen.includes("Product 199"), "the last card is on screen");
      const before = (await hub.calls("install_state")).length;
      const waiting = await page.evaluate(() => window.__mock.waiting.map((w) => w.slug));
      for (const slug of waiting) await hub.release("install_state", slug, { ok: null });
      await until(async () => (await hub.calls("install_state")).length >= before + 4, "the next refreshes");
      const next = (await hub.calls("install_state")).slice(before, before + 4).map((a) => `Product ${Number(a.productSlug.slice(1))}`);
      assert.deepEqual(next.filter((n) => !onScreen.includes(n)), [], `asked next: ${next}`);

      await hub.releaseAll("install_state");
      await until(async () => (await hub.calls("update_state")).length === 200, "every card's states");
      assert.equal((await hub.calls("install_state")).length, 200);
      assert.ok((await hub.peak()) <= 4, `at most four at once (${await hub.peak()})`);

      // An install refreshes every card again, still a few at a time.
      await card(page, "Product 0").locator("button.primary").click();
      await until(async () => (await hub.calls("update_state")).length === 400, "the refreshes after the install");
      assert.ok((await hub.peak()) <= 4, `at most four at once (${await hub.peak()})`);
      await noProblems(hub);
      await hub.close();
    },
  ],
  [
    "a second Log out sends nothing; a failed one is said on the sign-in screen",
    async ({ context, url }) => {
      const hub = await openHub(context, url, { answers: answers(), held: ["sign_out"] });
      const { page } = hub;
      await shown(page);
      await page.locator(".sidebar-foot button.tab").click();
      const logOut = page.getByRole("dialog", { name: "Preferences" }).getByRole("button", { name: "Log out" });
      await logOut.evaluate((button) => {
        button.click();
        button.click();
      });
      await hub.waitHeld("sign_out");
      assert.equal((await hub.calls("sign_out")).length, 1);
      assert.equal(await logOut.getAttribute("aria-busy"), "true");
      assert.equal(await logOut.isDisabled(), true);

      await hub.release("sign_out", null, { error: { kind: "keychain", message: KEYRING_LOCKED } });
      await page.getByRole("heading", { name: "Sign in" }).waitFor();
      await expectText(page.locator(".notice.notice-info[role=status]"), KEYRING_LOCKED);
      assert.equal(await page.evaluate(() => document.activeElement.id), "email");
      await shotBoth(page, "sign-in-after-failed-log-out");
      await until(async () => (await hub.logs()).some((line) => line.startsWith("error unhandled rejection")), "the log line");
      // The failure still reaches the page's report of unhandled rejections, as every failed sign_out does.
      await noProblems(hub, [/^page error: Object$/]);
      await hub.close();
    },
  ],
  [
    "a slow uninstall shows it runs, runs once, and its failure is scrolled into view",
    async ({ context, url }) => {
      const bundles = Array.from({ length: 24 }, (_, i) => ({
      name: `Dune Keys ${i}.vst3`,
      id: "CN=ZORVA Works",
      path: `/home/ada/.vst3/Dune Keys/Dune Keys ${i}.vst3`,
      format: "vst3",
      }));
      const refusal = "Something went wrong: could not remove /home/ada/.vst3/Dune Keys: permission denied";
      const hub = await openHub(context, url, {
        answers: answers({
          "install_state:dune_keys": {
            ok: { product_slug: "dune_keys", installed: installed("dune_keys", "3.2.1", { bundles }), system_wide_copies: [], factory: null },
          },
        }),
        held: ["uninstall_product"],
      });
      const { page } = hub;
      await shown(page);
      const dune = card(page, "Dune Keys");
      await expectText(dune.locator("button.primary"), "Reinstall");
      await dune.locator("summary.menu-button").click();
      await dune.locator(".menu-list button", { hasText: "Uninstall" }).evaluate((button) => {
        button.click();
        button.click();
      });
      await hub.waitHeld("uninstall_product", "dune_keys");
      assert.equal((await hub.calls("uninstall_product")).length, 1);
      assert.equal(await dune.getAttribute("aria-busy"), "true");
      assert.equal(await dune.locator(".progress-wrap progress:not([value])").count(), 1);
      assert.equal(await dune.locator("button.primary").isDisabled(), true);
      await shotBoth(page, "library-uninstalling");

      await hub.release("uninstall_product", "dune_keys", { error: { kind: "internal", message: refusal } });
      const details = page.getByRole("dialog", { name: "Dune Keys · Installation details" });
      await details.waitFor();
      const notice = details.locator(".notice.notice-error[role=alert]");
      await expectText(notice, refusal);
      assert.ok(
        await details.evaluate((d) => d.querySelector(".installation-details").scrollHeight > d.clientHeight + 100),
        "the details are longer than the dialog",
      );
      // The message, the title and "Close" are all on screen together, and so is the focus; still
      // so once the dialog has drawn a few more frames.
      let hidden;
      await until(async () => (hidden = await hiddenInDialog(details)).length === 0, "the message, title and Close in view").catch((error) => {
        throw new Error(`${error.message}: out of sight: ${hidden}`);
      });
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      assert.deepEqual(await hiddenInDialog(details), []);
      assert.equal(await dune.locator(".progress-wrap").count(), 0);
      await shotBoth(page, "installation-details-uninstall-failed");
      await noProblems(hub);
      await hub.close();
    },
  ],
  [
    "sizes never break between number and unit",
    async ({ context, url }) => {
      const hub = await openHub(context, url, { answers: answers(), held: ["download_product", "download_factory"] });
      const { page } = hub;
      await shown(page);
      await card(page, "Velmar").locator("button.primary").click();
      await hub.waitHeld("download_product", "velmar");
      await hub.release("download_product", "velmar", { ok: staged("velmar", "a".repeat(64)) });
      await hub.waitHeld("download_factory", "velmar");
      await hub.emit({ product_slug: "velmar", received: 300_000_000, total: 1_536_400_000, component: "factory_library" });
      await expectText(card(page, "Velmar").locator(".progress-wrap p"), "Factory library — 300.0 MB of 1536.4 MB");
      const sizes = "\\d+(?:\\.\\d+)? [MG]B";
      for (let width = 560; width <= 1040; width += 12) {
        await page.setViewportSize({ width, height: 720 });
        assert.deepEqual(await brokenPieces(page.locator("ul.covers"), sizes), [], `at ${width} px`);
      }
      await page.setViewportSize({ width: 720, height: 720 });
      await screenshot(page, "library-narrow-sizes-dark");
      await goTo(page, "Downloads");
      for (let width = 480; width <= 800; width += 12) {
        await page.setViewportSize({ width, height: 720 });
        assert.deepEqual(await brokenPieces(page.locator("ul.jobs"), sizes), [], `Downloads at ${width} px`);
      }
      await noProblems(hub);
      await hub.close();
    },
  ],
  [
    "keyboard and names: card buttons name their product, the menu closes as focus leaves, progress is announced",
    async ({ context, url }) => {
      const hub = await openHub(context, url, { answers: answers(), held: ["download_product"] });
      const { page } = hub;
      await shown(page);
      await page.getByRole("button", { name: "Update to 2.0.0 Velmar" }).waitFor();
      assert.equal(await page.getByRole("button", { name: "Install ZORVA Suite", exact: true }).count(), 1);
      assert.equal(await page.getByRole("button", { name: "Install deep Bass", exact: true }).count(), 1);

      const velmar = card(page, "Velmar");
      await velmar.locator("summary.menu-button").focus();
      await page.keyboard.press("Enter");
      const list = velmar.locator(".menu-list");
      await list.waitFor();
      assert.equal(await page.getByRole("button", { name: "Uninstall Velmar", exact: true }).count(), 1);
      assert.equal(await page.getByRole("button", { name: "Release notes Velmar", exact: true }).count(), 1);
      for (let i = 0; i < 3; i += 1) await page.keyboard.press("Tab");
      assert.ok(await activeIn(page, "li.cover-card .menu"), "focus is still in the menu");
      await page.keyboard.press("Tab");
      await list.waitFor({ state: "hidden" });

      const badgeRegion = page.locator(".sidebar-nav .badge-live");
      assert.equal(await badgeRegion.getAttribute("aria-live"), "polite");
      await page.getByRole("button", { name: "Install ZORVA Suite", exact: true }).click();
      await hub.waitHeld("download_product", "zorva");
      await expectText(badgeRegion.locator(".badge"), "1");
      // The state is told through a polite region of its own; the moving byte count is not.
      const told = (scope) => scope.locator('[aria-live="polite"]', { hasText: "ZORVA Suite: downloading" });
      assert.equal(await told(card(page, "ZORVA Suite")).count(), 1);
      await goTo(page, "Downloads");
      assert.equal(await told(page.locator("main.content")).count(), 1);
      await noProblems(hub);
      await hub.close();
    },
  ],
];

export const scenarios = cases.map(([name, run]) => ({
  name: `everyday: ${name}`,
  run: (t) => run({ context: t.page.context(), url: t.server.url }),
}));

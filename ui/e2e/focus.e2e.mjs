// Where keyboard focus goes when the control that had it goes away: a closing menu or dialog gives
// it back to the control that opened it, a control that disappears hands it to the nearest one of
// the same card or view. Every step is done with the keyboard alone.

import assert from "node:assert/strict";
import { expectText, openHub, screenshot, until } from "./library-harness.mjs";
import { answers, card } from "./library.e2e.mjs";

async function shown(page) {
  await page.locator("h1.title", { hasText: "My Products" }).waitFor();
}

/** Fails unless `locator` is the focused element and is drawn. */
async function assertFocused(page, locator, what) {
  const focused = await locator.evaluate((element) => element === document.activeElement);
  const seen = await page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return "the page body";
    return `${active.tagName.toLowerCase()} "${active.getAttribute("aria-label") ?? active.textContent.trim().slice(0, 40)}"`;
  });
  assert.ok(focused, `${what}: focus is on ${seen}`);
  assert.ok(await locator.isVisible(), `${what}: the focused control is drawn`);
}

const cases = [
  [
    "a card's menu and its dialogs give focus back to the menu button",
    async ({ context, url }) => {
      const hub = await openHub(context, url, { answers: answers() });
      const { page } = hub;
      await shown(page);
      const velmar = card(page, "Velmar");
      const menuButton = velmar.locator("summary.menu-button");
      const list = velmar.locator(".menu-list");

      await menuButton.focus();
      await page.keyboard.press("Enter");
      await list.waitFor();
      await page.keyboard.press("Tab");
      await assertFocused(page, velmar.locator(".menu-item", { hasText: "Installation details" }), "inside the menu");
      await page.keyboard.press("Escape");
      await list.waitFor({ state: "hidden" });
      await assertFocused(page, menuButton, "Escape in the menu");

      // Installation details, closed with Escape and then with its own "Close".
      const details = page.getByRole("dialog", { name: "Velmar · Installation details" });
      for (const closeWith of ["Escape", "Close"]) {
        await page.keyboard.press("Enter");
        await list.waitFor();
        await page.keyboard.press("Tab");
        await page.keyboard.press("Enter");
        await details.waitFor();
        await assertFocused(page, details.getByRole("button", { name: "Close" }), "the open dialog");
        if (closeWith === "Escape") await page.keyboard.press("Escape");
        else await page.keyboard.press("Enter");
        await details.waitFor({ state: "hidden" });
        await assertFocused(page, menuButton, `Installation details closed with ${closeWith}`);
      }

      const notes = page.getByRole("dialog", { name: /^Velmar v/ });
      for (const closeWith of ["Escape", "Close"]) {
        await page.keyboard.press("Enter");
        await list.waitFor();
        await page.keyboard.press("Tab");
        await page.keyboard.press("Tab");
        await page.keyboard.press("Enter");
        await notes.waitFor();
        if (closeWith === "Escape") await page.keyboard.press("Escape");
        else await page.keyboard.press("Enter");
        await notes.waitFor({ state: "hidden" });
        await assertFocused(page, menuButton, `Release notes closed with ${closeWith}`);
      }
      // With the pointer alone: whatever focus a click gives, closing puts it on the menu button.
      for (const entry of ["Installation details", "Release notes"]) {
        await menuButton.click();
        await velmar.locator(".menu-item", { hasText: entry }).click();
        const dialog = entry === "Release notes" ? notes : details;
        await dialog.waitFor();
        await dialog.getByRole("button", { name: "Close" }).click();
        await dialog.waitFor({ state: "hidden" });
        await assertFocused(page, menuButton, `${entry} opened and closed with the pointer`);
      }
      await screenshot(page, "focus-menu-button-after-dialog-dark");
      await hub.close();
    },
  ],
  [
    "Install hands focus to the card's menu button as the progress takes the button's place",
    async ({ context, url }) => {
      const hub = await openHub(context, url, { answers: answers(), held: ["download_product"] });
      const { page } = hub;
      await shown(page);
      const zorva = card(page, "ZORVA Suite");
      await zorva.locator("button.primary").focus();
      await page.keyboard.press("Enter");
      await hub.waitHeld("download_product", "zorva");
      await zorva.locator(".progress-wrap").waitFor();
      assert.equal(await zorva.locator("button.primary").count(), 0);
      await assertFocused(page, zorva.locator("summary.menu-button"), "after Install");
      await screenshot(page, "focus-after-install-dark");
      await hub.close();
    },
  ],
  [
    "Clear in Downloads leaves focus on the view's heading",
    async ({ context, url }) => {
      const refusal = { kind: "server", message: "The download service did not answer. Try again in a minute." };
      const hub = await openHub(context, url, { answers: answers({ download_product: { error: refusal } }) });
      const { page } = hub;
      await shown(page);
      await card(page, "ZORVA Suite").locator("button.primary").click();
      await until(async () => (await hub.calls("download_product")).length === 1, "the failed job");
      await page.locator(".sidebar-nav button.tab", { hasText: "Downloads" }).click();
      const clear = page.getByRole("button", { name: "Clear" });
      await clear.focus();
      await page.keyboard.press("Enter");
      await page.getByText("Nothing downloading.").waitFor();
      await assertFocused(page, page.getByRole("heading", { name: "Downloads" }), "after Clear");
      // Tab goes on from there into the rest of the window, not from the top of the page.
      await page.keyboard.press("Tab");
      assert.notEqual(await page.evaluate(() => document.activeElement === document.body), true);
      await screenshot(page, "focus-downloads-after-clear-dark");
      await hub.close();
    },
  ],
  [
    "Log out keeps focus while it runs, and the sign-in form takes it",
    async ({ context, url }) => {
      const hub = await openHub(context, url, { answers: answers(), held: ["sign_out"] });
      const { page } = hub;
      await shown(page);
      await page.locator(".sidebar-foot button.tab").focus();
      await page.keyboard.press("Enter");
      const dialog = page.getByRole("dialog", { name: "Preferences" });
      const logOut = dialog.getByRole("button", { name: "Log out" });
      await logOut.focus();
      await page.keyboard.press("Enter");
      await hub.waitHeld("sign_out");
      assert.equal(await logOut.getAttribute("aria-busy"), "true");
      await assertFocused(page, logOut, "while sign_out runs");
      // A second press while it runs sends nothing.
      await page.keyboard.press("Enter");
      assert.equal((await hub.calls("sign_out")).length, 1);
      await screenshot(page, "focus-log-out-pending-dark");

      await hub.release("sign_out", null, { ok: null });
      await page.getByRole("heading", { name: "Sign in" }).waitFor();
      await assertFocused(page, page.getByLabel("Email"), "after Log out");
      await expectText(page.locator(".notice"), "(absent)");
      await hub.close();
    },
  ],
  [
    "Check for updates and the update's install keep focus while they run, and Tab goes on from there",
    async ({ context, url }) => {
      const newer = { available: true, current_version: "0.1.11", new_version: "0.2.0", notes: null };
      const hub = await openHub(context, url, { answers: answers(), held: ["check_hub_update", "install_hub_update"] });
      const { page } = hub;
      await shown(page);
      const link = page.locator(".hub-version button.linkish");
      // The pointer, as a user clicks it; the keyboard goes on from wherever that left focus.
      await link.click();
      await hub.waitHeld("check_hub_update");
      await expectText(link, "Checking…");
      await assertFocused(page, link, "while checking");
      await page.keyboard.press("Enter");
      assert.equal((await hub.calls("check_hub_update")).length, 1, "a press while checking sends nothing");
      await hub.release("check_hub_update", null, { ok: newer });
      await expectText(link, "Update to 0.2.0");
      await assertFocused(page, link, "after the check");

      // The link is the window's last control: Shift+Tab goes back into the page, Tab returns.
      await page.keyboard.press("Shift+Tab");
      const previous = await page.evaluate(() => document.activeElement?.matches("button, summary, input, a[href]") ?? false);
      assert.ok(previous, "Shift+Tab from the link lands on a control");
      await page.keyboard.press("Tab");
      await assertFocused(page, link, "Tab back to the link");

      await page.keyboard.press("Enter");
      await hub.waitHeld("install_hub_update");
      await expectText(link, "Updating…");
      await assertFocused(page, link, "while installing");
      await page.keyboard.press("Enter");
      assert.equal((await hub.calls("install_hub_update")).length, 1, "a press while installing sends nothing");
      await screenshot(page, "focus-hub-update-installing-dark");
      await hub.release("install_hub_update", null, { error: { kind: "server", message: "The update could not be installed." } });
      await expectText(link, "Update to 0.2.0");
      await assertFocused(page, link, "after a failed install");
      await hub.close();
    },
  ],
  [
    "Tab from the page's last control goes to its first, and Shift+Tab from the first to the last",
    async ({ context, url }) => {
      const hub = await openHub(context, url, { answers: answers() });
      const { page } = hub;
      await shown(page);
      const first = page.locator(".sidebar-nav button.tab").first();
      const last = page.locator(".hub-version button.linkish");
      await last.focus();
      await page.keyboard.press("Tab");
      await assertFocused(page, first, "Tab from the last control");
      await page.keyboard.press("Shift+Tab");
      await assertFocused(page, last, "Shift+Tab from the first control");
      await hub.close();
    },
  ],
  [
    "an entry chosen before the browser reports the menu open still closes the menu",
    async ({ context, url }) => {
      const hub = await openHub(context, url, { answers: answers() });
      const { page } = hub;
      await shown(page);
      // A busy machine runs the menu's toggle event late, as a task of its own: hold every one
      // back until the entry's dialog has been opened and closed again.
      await page.evaluate(() => {
        const held = [];
        window.__releaseToggles = () => held.splice(0).forEach((target) => target.dispatchEvent(new Event("toggle")));
        window.addEventListener(
          "toggle",
          (event) => {
            if (!event.isTrusted || !event.target.matches("details.menu")) return;
            event.stopImmediatePropagation();
            held.push(event.target);
          },
          true,
        );
      });
      const velmar = card(page, "Velmar");
      const menuButton = velmar.locator("summary.menu-button");
      const list = velmar.locator(".menu-list");
      const details = page.getByRole("dialog", { name: "Velmar · Installation details" });
      for (const input of ["keyboard", "pointer"]) {
        if (input === "keyboard") {
          await menuButton.focus();
          await page.keyboard.press("Enter");
          await page.keyboard.press("Tab");
          await page.keyboard.press("Enter");
        } else {
          await menuButton.click();
          await velmar.locator(".menu-item", { hasText: "Installation details" }).click();
        }
        await details.waitFor();
        await page.keyboard.press("Escape");
        await details.waitFor({ state: "hidden" });
        await page.evaluate(() => window.__releaseToggles());
        await list.waitFor({ state: "hidden" });
        assert.equal(await velmar.locator("details.menu").evaluate((menu) => menu.open), false, `${input}: the menu is closed`);
        await assertFocused(page, menuButton, `${input}: after the dialog`);
      }
      await hub.close();
    },
  ],
];

export const scenarios = cases.map(([name, run]) => ({
  name: `focus: ${name}`,
  run: (t) => run({ context: t.page.context(), url: t.server.url }),
}));

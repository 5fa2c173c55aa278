// Sign-in screen, shell, Preferences and theme in a real browser under the production policy.

import assert from "node:assert/strict";
import { DEFAULT_MOCK } from "./mockBridge.js";

const signInHeading = (page) => page.getByRole("heading", { name: "Sign in" });

async function signIn(t, password = DEFAULT_MOCK.password) {
  const { page } = t;
  await page.getByLabel("Email").fill(DEFAULT_MOCK.email);
  await page.getByLabel("Password").fill(password);
  await page.getByRole("button", { name: "Sign in" }).click();
}

async function openPreferences(page) {
  await page.getByRole("button", { name: "Preferences" }).click();
  await page.getByRole("dialog", { name: "Preferences" }).waitFor();
}

export const scenarios = [
  {
    name: "boots under the production policy",
    async run(t) {
      const { page, server } = t;
      await signInHeading(page).waitFor();
      const boot = (await t.callsOf("ui_log")).filter((line) => line.level === "boot");
      assert.equal(boot.length, 2);
      assert.match(boot[0].message, /^script running, react 19\.\d+\.\d+$/);
      assert.equal(boot[1].message, "render called");

      const response = await page.request.get(server.url);
      const policy = response.headers()["content-security-policy"];
      assert.match(policy, /script-src 'self' 'sha256-[A-Za-z0-9+/]{43}='; style-src 'self';/);
      assert.equal(policy, server.policy);

      // The header must actually bind: an inline script added now does not run.
      t.allow(/Content Security Policy/);
      const ran = await page.evaluate(async () => {
        const script = document.createElement("script");
        script.textContent = "window.__inlineRan = true";
        document.head.append(script);
        await new Promise((resolve) => setTimeout(resolve, 0));
        return window.__inlineRan === true;
      });
      assert.equal(ran, false);
      assert.equal(await page.evaluate(() => document.documentElement.getAttribute("data-theme")), "dark");
      await t.shot("sign-in-dark");
    },
  },
  {
    name: "signs in after a refused password",
    async run(t) {
      const { page } = t;
      await signInHeading(page).waitFor();
      await signIn(t, "wrong");
      await page.getByRole("alert").filter({ hasText: "That email and password do not match an account." }).waitFor();
      assert.equal(await page.getByLabel("Password").inputValue(), "");
      assert.equal(await page.getByLabel("Email").inputValue(), DEFAULT_MOCK.email);
      await t.shot("sign-in-refused");

      await signIn(t);
      const nav = page.getByRole("navigation", { name: "Sections" });
      await nav.waitFor();
      assert.equal(await nav.getByRole("button", { name: "My Products" }).getAttribute("aria-current"), "page");
      await page.locator(".hub-version", { hasText: "ZORVA Hub 0.1.11" }).waitFor();
      await t.shot("shell-dark");

      await page.getByRole("button", { name: "Check for updates" }).click();
      await page.getByRole("button", { name: "Up to date" }).waitFor();
    },
  },
  {
    name: "uses Preferences: panes, folders, closing rules and log-out",
    mock: { restored: true },
    async run(t) {
      const { page } = t;
      await openPreferences(page);
      const dialog = page.getByRole("dialog", { name: "Preferences" });
      await dialog.locator(".identity-name", { hasText: "Blue Heron" }).waitFor();
      assert.equal(await dialog.locator(".avatar").textContent(), "BH");
      await t.shot("preferences-account-dark");

      await dialog.getByRole("button", { name: "General" }).click();
      await dialog.getByRole("radiogroup", { name: "Theme" }).waitFor();
      await t.shot("preferences-general-dark");

      await dialog.getByRole("button", { name: "File management" }).click();
      const restore = dialog.getByRole("button", { name: "Restore defaults" });
      assert.equal(await restore.isDisabled(), true);
      await dialog.getByText("Already the defaults.").waitFor();
      await t.shot("preferences-files-dark");

      await dialog.getByRole("button", { name: "Change…" }).nth(2).click();
      await dialog.getByText("/mnt/audio/ZORVA Content").waitFor();
      assert.equal(await restore.isDisabled(), false);
      await dialog.getByRole("button", { name: "Show in Finder" }).first().click();
      assert.deepEqual(await t.callsOf("reveal_location"), [{ location: "download" }]);

      await t.fail("restore_default_locations", {
        kind: "internal",
        message: "Something went wrong: could not save your preferences: read-only file system",
      });
      await restore.click();
      await dialog.getByRole("alert").filter({ hasText: "read-only file system" }).waitFor();
      await dialog.getByRole("button", { name: "My Account" }).click();
      await dialog.getByRole("alert").waitFor();
      await t.shot("preferences-error-dark");
      await t.heal("restore_default_locations");
      await dialog.getByRole("button", { name: "File management" }).click();
      await restore.click();
      await dialog.getByText("Already the defaults.").waitFor();
      assert.equal(await dialog.getByRole("alert").count(), 0);

      // A click on the panel's own padding keeps it open; the dim background and Escape close it.
      await dialog.locator(".modal-body").click({ position: { x: 6, y: 200 } });
      assert.equal(await dialog.isVisible(), true);
      await page.mouse.click(12, 12);
      await dialog.waitFor({ state: "detached" });
      await openPreferences(page);
      await page.getByRole("dialog").getByRole("button", { name: "General" }).click();
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });

      await openPreferences(page);
      await dialog.getByRole("button", { name: "Log out" }).click();
      await signInHeading(page).waitFor();
      assert.deepEqual(await t.callsOf("sign_out"), [{}]);
      assert.equal(await page.getByRole("status").count(), 0);
    },
  },
  {
    name: "follows the system theme and a chosen theme",
    colorScheme: "light",
    mock: { restored: true },
    async run(t) {
      const { page } = t;
      await page.getByRole("navigation", { name: "Sections" }).waitFor();
      await t.waitForTheme("light");
      await t.shot("shell-light");
      await page.emulateMedia({ colorScheme: "dark" });
      await t.waitForTheme("dark");
      await page.emulateMedia({ colorScheme: "light" });
      await t.waitForTheme("light");

      await openPreferences(page);
      const dialog = page.getByRole("dialog", { name: "Preferences" });
      await t.shot("preferences-account-light");
      await dialog.getByRole("button", { name: "General" }).click();
      await t.shot("preferences-general-light");
      await dialog.getByRole("button", { name: "File management" }).click();
      await t.shot("preferences-files-light");
      await dialog.getByRole("button", { name: "General" }).click();

      await dialog.getByRole("radio", { name: /Dark/ }).click();
      await dialog.locator('.choice[aria-checked="true"]', { hasText: "Dark" }).waitFor();
      await t.waitForTheme("dark");
      await page.emulateMedia({ colorScheme: "light" });
      assert.equal(await page.evaluate(() => document.documentElement.getAttribute("data-theme")), "dark");
      await t.shot("preferences-general-dark-chosen");

      await dialog.getByRole("radio", { name: /System/ }).click();
      await t.waitForTheme("light");
      await dialog.getByRole("radio", { name: /Light/ }).click();
      await page.emulateMedia({ colorScheme: "dark" });
      await t.waitForTheme("light");
      assert.deepEqual(await t.callsOf("set_theme"), [{ theme: "dark" }, { theme: "system" }, { theme: "light" }]);
    },
  },
  {
    name: "a Show in Finder that fails shows nothing and leaves no unhandled rejection",
    mock: {
      restored: true,
      failures: { reveal_location: { kind: "internal", message: "Something went wrong: no file manager could show it" } },
    },
    async run(t) {
      const { page } = t;
      await openPreferences(page);
      const dialog = page.getByRole("dialog", { name: "Preferences" });
      await dialog.getByRole("button", { name: "File management" }).click();
      await dialog.getByRole("button", { name: "Show in Finder" }).nth(2).click();
      // The failure is logged as what it is; an unhandled rejection would be an error line,
      // which fails the scenario.
      await page.waitForFunction(() => window.__HUB_MOCK__.callsOf("ui_log").some((line) => line.level === "warn"));
      assert.deepEqual(
        (await t.callsOf("ui_log")).filter((line) => line.level !== "boot"),
        [{ level: "warn", message: "Show in Finder (content) failed: internal: Something went wrong: no file manager could show it" }],
      );
      assert.equal(await dialog.getByRole("alert").count(), 0);
      assert.equal(await dialog.isVisible(), true);
    },
  },
  {
    name: "shows the light sign-in screen with an offline notice",
    colorScheme: "light",
    mock: { failures: { restore_session: { kind: "offline", message: "Could not reach ZORVA Works." } } },
    async run(t) {
      const { page } = t;
      await signInHeading(page).waitFor();
      await page.getByRole("status").filter({ hasText: "you appear to be offline" }).waitFor();
      await t.waitForTheme("light");
      await t.shot("sign-in-light");
    },
  },
  {
    name: "returns to the sign-in screen when the session ends",
    mock: {
      restored: true,
      failures: { list_products: { kind: "session_expired", message: "Your session has ended. Please sign in again." } },
    },
    async run(t) {
      const { page } = t;
      await signInHeading(page).waitFor();
      await page.getByRole("status").filter({ hasText: "Your session has ended. Please sign in again." }).waitFor();
      assert.deepEqual(await t.callsOf("sign_out"), []);
      await t.heal("list_products");
      await signIn(t);
      await page.getByRole("navigation", { name: "Sections" }).waitFor();
      // The notice is gone: no status says anything (the status bar's region for a check's
      // outcome is there, empty).
      assert.equal(await page.getByRole("status").filter({ hasText: /\S/ }).count(), 0);
    },
  },
];

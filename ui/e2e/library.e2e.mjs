// The product library and the Downloads view in Chromium, against a scripted native bridge.
// Each scenario opens its own page: the library needs commands that wait until released.

import assert from "node:assert/strict";
import { expectText, openHub, screenshot, until } from "./library-harness.mjs";

const SHA_VELMAR = "a".repeat(64);
const SHA_FACTORY = "b".repeat(64);
const SHA_DUNE = "c".repeat(64);

export function product(slug, name, kind, latest, size, notes = null) {
  return {
    product_slug: slug,
    product_name: name,
    kind,
    latest_version: latest,
    latest_released_at: null,
    release_notes_md: notes,
    latest_download_sizes: size === null ? {} : { windows: size },
    download_size: size,
  };
}

const NOTES = "## Velmar 2.0.0\n\n- New **granular** engine\n    indented line   with  spaces";

const PRODUCTS = [
  product("velmar", "Velmar", "instrument", "2.0.0", 1_234_567_890, NOTES),
  product("zorva", "ZORVA Suite", "instrument", "1.1.0", 52_400_000, "Fixes."),
  product("dune_keys", "Dune Keys", "expansion", "3.2.1", 999_960_000, "Keys."),
  product("ab", "deep Bass", "preset_pack", null, null),
  product("gift_card", "Gift card", "voucher", "1.0.0", 0),
];

export function staged(slug, sha256) {
  return {
    product_slug: slug,
    version: "2.0.0",
    file_name: `${slug}.zip`,
    sha256,
    byte_size: 45_600_000,
    path: `/home/ada/Downloads/ZORVA/${sha256}.zip`,
    team_id: "CN=ZORVA Works",
    origin: "CN=ZORVA Works (0A1B)",
  };
}

export function installed(slug, version, fields = {}) {
  return { product_slug: slug, kind: "plugin", bundles: [], files: [], version, path: `/home/ada/.vst3/${slug}`, ...fields };
}

const VELMAR_INSTALLED = installed("velmar", "1.4.0", {
  bundles: [{ name: "Velmar.vst3", id: "CN=ZORVA Works", path: "/home/ada/.vst3/Velmar.vst3", format: "vst3" }],
});

export function answers(extra = {}) {
  return {
    list_products: { ok: PRODUCTS },
    install_state: { ok: null },
    "install_state:velmar": {
      ok: {
        product_slug: "velmar",
        installed: VELMAR_INSTALLED,
        system_wide_copies: ["/usr/lib/vst3/Velmar.vst3", "/usr/local/lib/vst3/Velmar.vst3"],
        factory: installed("velmar_factory", "1.0.0", { kind: "content", path: "/home/ada/ZORVA Content/velmar_factory" }),
      },
    },
    "install_state:zorva": { ok: { product_slug: "zorva", installed: null, system_wide_copies: [], factory: null } },
    "install_state:dune_keys": { ok: { product_slug: "dune_keys", installed: null, system_wide_copies: [], factory: null } },
    "install_state:ab": { ok: { product_slug: "ab", installed: null, system_wide_copies: [], factory: null } },
    "install_state:gift_card": { error: { kind: "internal", message: "Something went wrong: no." } },
    update_state: { ok: { product_slug: "x", installed_version: null, latest_version: null, status: "not_installed" } },
    "update_state:velmar": {
      ok: { product_slug: "velmar", installed_version: "1.4.0", latest_version: "2.0.0", status: "update_available" },
    },
    download_product: { ok: staged("dune_keys", SHA_DUNE) },
    install_product: { ok: installed("dune_keys", "3.2.1") },
    ...extra,
  };
}

export const card = (page, name) => page.locator("li.cover-card", { has: page.locator(".cover-title h2", { hasText: new RegExp(`^${name}$`) }) });

async function showLibrary(hub) {
  await hub.page.locator("h1.title", { hasText: "My Products" }).waitFor();
  await until(async () => (await hub.calls("update_state")).length >= 4, "the cards' update states");
}

async function goTo(hub, label) {
  await hub.page.locator(".sidebar-nav button.tab", { hasText: label }).click();
}

async function noViolations(hub) {
  assert.deepEqual(await hub.violations(), []);
  assert.deepEqual(hub.problems, []);
}

const cases = [
  [
    "the library shows covers, sizes, versions and buttons",
    async ({ context, url }) => {
      for (const theme of ["dark", "light"]) {
        const hub = await openHub(context, url, { answers: answers(), theme });
        const { page } = hub;
        await showLibrary(hub);
        assert.deepEqual(await page.locator("ul.covers > li.cover-card .cover-title h2").allTextContents(), PRODUCTS.map((p) => p.product_name));

        const velmar = card(page, "Velmar");
        assert.equal(await velmar.locator(".cover.velmar-cover[aria-hidden=true] > img").count(), 2);
        await expectText(velmar.locator(".cover-title .label"), "v1.4.0");
        await expectText(velmar.locator(".card-size"), "1.23 GB");
        await expectText(velmar.locator(".card-actions button.primary"), "Update to 2.0.0");
        await expectText(card(page, "ZORVA Suite").locator(".card-size"), "52.4 MB");
        assert.equal(await card(page, "ZORVA Suite").locator("img.cover.cover-art[alt='']").count(), 1);
        await expectText(card(page, "ZORVA Suite").locator("button.primary"), "Install");

        const dune = card(page, "Dune Keys");
        assert.equal(await dune.locator(".cover.cover-6 .cover-mark").textContent(), "DU");
        await expectText(dune.locator(".card-size"), "1000.0 MB");
        const bass = card(page, "deep Bass");
        assert.equal(await bass.locator(".cover.cover-7 .cover-mark").textContent(), "DE");
        assert.equal(await bass.locator(".card-size").textContent(), "\u00a0");
        assert.equal(await bass.locator(".cover-title .label").textContent(), "v1.0.0");
        assert.equal(await bass.locator("button.primary").isDisabled(), true);
        assert.equal(await card(page, "Gift card").locator("button.primary").count(), 0);
        await expectText(card(page, "Gift card").locator(".card-size"), "0.0 MB");

        // Every picture loaded under the page's policy, and the tiles are drawn with their gradients.
        const pictures = await page.$$eval("ul.covers img", (imgs) => imgs.map((img) => img.complete && img.naturalWidth > 0));
        assert.deepEqual(pictures, [true, true, true]);
        const tile = await dune.locator(".cover").evaluate((el) => getComputedStyle(el).backgroundImage);
        assert.match(tile, /linear-gradient\(150deg, rgb\(33, 140, 140\), rgb\(21, 48, 71\)\)/);
        const sizeHeight = await bass.locator(".card-size").evaluate((el) => el.getBoundingClientRect().height);
        assert.ok(sizeHeight >= 20, `blank size line keeps its height (${sizeHeight})`);
        await noViolations(hub);
        await screenshot(page, `library-${theme}`);
        await hub.close();
      }
    },
  ],
  [
    "a card's menu opens, closes and leads to both dialogs",
    async ({ context, url }) => {
      const hub = await openHub(context, url, { answers: answers() });
      const { page } = hub;
      await showLibrary(hub);
      const velmar = card(page, "Velmar");
      const button = velmar.locator("summary.menu-button");
      assert.equal(await button.getAttribute("aria-label"), "More actions for Velmar");
      assert.equal(await button.getAttribute("title"), "More actions for Velmar");
      const list = velmar.locator(".menu-list");

      await button.click();
      assert.deepEqual(await list.locator("button.menu-item").allTextContents(), ["Installation details", "Release notes", "Uninstall"]);
      assert.equal(await list.locator("button.menu-item.danger").textContent(), "Uninstall");
      await page.keyboard.press("Escape");
      await list.waitFor({ state: "hidden" });
      await button.click();
      await list.waitFor();
      await page.mouse.click(900, 30);
      await list.waitFor({ state: "hidden" });
      // A disabled entry takes no click, so the menu stays open.
      const bass = card(page, "deep Bass");
      await bass.locator("summary.menu-button").click();
      const disabledNotes = bass.locator(".menu-list button", { hasText: "Release notes" });
      assert.equal(await disabledNotes.isDisabled(), true);
      await disabledNotes.click({ force: true });
      assert.equal(await bass.locator(".menu-list").isVisible(), true);
      assert.equal(await bass.locator("dialog.notes-dialog[open]").count(), 0);
      await page.keyboard.press("Escape");
      await bass.locator(".menu-list").waitFor({ state: "hidden" });

      await button.click();
      await list.locator("button", { hasText: "Release notes" }).click();
      await list.waitFor({ state: "hidden" });
      const notes = velmar.locator("dialog.notes-dialog:not(.installation-dialog)");
      assert.equal(await notes.evaluate((d) => d.matches(":modal")), true);
      assert.equal(await notes.locator(".notes-head h2").textContent(), "Velmar v1.4.0");
      assert.equal(await notes.locator(".notes-body").textContent(), NOTES);
      assert.equal(await notes.locator(".notes-body").evaluate((el) => getComputedStyle(el).whiteSpace), "pre-wrap");
      await screenshot(page, "release-notes-dark");
      await notes.locator("button.quiet", { hasText: "Close" }).click();
      await notes.waitFor({ state: "hidden" });

      await button.click();
      await list.locator("button", { hasText: "Installation details" }).click();
      const details = page.getByRole("dialog", { name: "Velmar · Installation details" });
      await details.waitFor();
      assert.deepEqual(await details.locator(".installation-details > *").allTextContents(), [
        "Installed version: 1.4.0",
        "VST3/home/ada/.vst3/Velmar.vst3",
        "Factory library: /home/ada/ZORVA Content/velmar_factory",
        "There is also a machine-wide copy your DAW will show alongside this one: /usr/lib/vst3/Velmar.vst3, /usr/local/lib/vst3/Velmar.vst3. The Hub did not put it there and will not remove it.",
      ]);
      await screenshot(page, "installation-details-dark");
      await page.keyboard.press("Escape");
      await details.waitFor({ state: "hidden" });
      // Closed through Escape, the flag followed: the menu opens the dialog again.
      await button.click();
      await list.locator("button", { hasText: "Installation details" }).click();
      await details.waitFor();
      await noViolations(hub);
      await hub.close();
    },
  ],
  [
    "a velmar install runs through every stage, library first",
    async ({ context, url }) => {
      const hub = await openHub(context, url, {
        answers: answers(),
        held: ["download_product", "download_factory", "install_product"],
      });
      const { page } = hub;
      await showLibrary(hub);
      const velmar = () => card(page, "Velmar");
      const cardLine = () => velmar().locator(".progress-wrap p");
      const badge = page.locator(".sidebar-nav button.tab", { hasText: "Downloads" }).locator(".badge");

      await velmar().locator("button.primary").click();
      await hub.waitHeld("download_product", "velmar");
      await expectText(cardLine(), "0.0 MB of 0.0 MB");
      assert.equal(await velmar().locator("button.primary").count(), 0);
      await expectText(badge, "1");

      // While the job runs the menu keeps every entry, and the details leave out the factory library.
      await velmar().locator("summary.menu-button").click();
      const entries = velmar().locator(".menu-list button.menu-item");
      assert.deepEqual(await entries.allTextContents(), ["Installation details", "Release notes", "Uninstall"]);
      assert.equal(await entries.nth(2).isEnabled(), true);
      await entries.nth(0).click();
      const details = page.getByRole("dialog", { name: "Velmar · Installation details" });
      await details.waitFor();
      assert.deepEqual(await details.locator(".installation-details > *").allTextContents(), [
        "Installed version: 1.4.0",
        "VST3/home/ada/.vst3/Velmar.vst3",
        "There is also a machine-wide copy your DAW will show alongside this one: /usr/lib/vst3/Velmar.vst3, /usr/local/lib/vst3/Velmar.vst3. The Hub did not put it there and will not remove it.",
      ]);
      await details.locator("button", { hasText: "Close" }).click();
      await details.waitFor({ state: "hidden" });

      await hub.emit({ product_slug: "velmar", received: 12_300_000, total: 45_600_000, component: "plugin" });
      await expectText(cardLine(), "12.3 MB of 45.6 MB");
      assert.equal(await velmar().locator("progress").evaluate((p) => [p.value, p.max].join()), "12300000,45600000");

      await goTo(hub, "Downloads");
      const running = page.locator("ul.jobs").first().locator("li.card");
      await expectText(running.locator(".product .label"), "downloading");
      await expectText(running.locator(".progress-wrap p.pending"), "12.3 MB of 45.6 MB");
      await screenshot(page, "downloads-dark");

      await hub.emit({ product_slug: "velmar", received: 45_600_000, total: 45_600_000, component: "plugin" });
      await expectText(running.locator(".product .label"), "verifying");
      await expectText(running.locator(".progress-wrap p.pending"), "Checking that it is signed by ZORVA Works");
      assert.equal(await running.locator("progress").evaluate((p) => p.hasAttribute("value")), false);

      await goTo(hub, "My Products");
      await showLibrary(hub);
      await expectText(cardLine(), "Checking the signature…");
      await hub.release("download_product", "velmar", { ok: staged("velmar", SHA_VELMAR) });
      await hub.waitHeld("download_factory", "velmar");
      await expectText(cardLine(), "Factory library — 0.0 MB of 0.0 MB");
      assert.deepEqual(await hub.calls("download_factory"), [{ productSlug: "velmar", reuseInstalled: true }]);
      await hub.emit({ product_slug: "velmar", received: 300_000_000, total: 1_536_400_000, component: "factory_library" });
      await expectText(cardLine(), "Factory library — 300.0 MB of 1536.4 MB");
      // A late event of the instrument's own download does not move the library download.
      await hub.emit({ product_slug: "velmar", received: 45_600_000, total: 45_600_000, component: "plugin" });
      await hub.emit({ product_slug: "velmar", received: 1_536_400_000, total: 1_536_400_000, component: "factory_library" });
      await expectText(cardLine(), "Factory library — Checking the signature…");

      const refreshesBefore = (await hub.calls("install_state")).filter((a) => a.productSlug === "zorva").length;
      await hub.release("download_factory", "velmar", { ok: { status: "staged", installer: staged("velmar_factory", SHA_FACTORY) } });
      await hub.waitHeld("install_product", "velmar_factory");
      await expectText(cardLine(), "Factory library — Installing…");
      await hub.release("install_product", "velmar_factory", { ok: installed("velmar_factory", "1.0.0") });
      await hub.waitHeld("install_product", "velmar");
      await expectText(cardLine(), "Installing…");
      assert.deepEqual(await hub.calls("install_product"), [
        { productSlug: "velmar_factory", productKind: "sample_library", sha256: SHA_FACTORY },
        { productSlug: "velmar", productKind: "instrument", sha256: SHA_VELMAR },
      ]);
      await hub.setAnswer("update_state:velmar", {
        ok: { product_slug: "velmar", installed_version: "2.0.0", latest_version: "2.0.0", status: "up_to_date" },
      });
      await hub.setAnswer("install_state:velmar", {
        ok: { product_slug: "velmar", installed: { ...VELMAR_INSTALLED, version: "2.0.0" }, system_wide_copies: [], factory: null },
      });
      await hub.release("install_product", "velmar", { ok: VELMAR_INSTALLED });

      await expectText(velmar().locator("button.primary"), "Reinstall");
      await expectText(velmar().locator(".cover-title .label"), "v2.0.0");
      assert.equal(await velmar().locator(".progress-wrap").count(), 0);
      await badge.waitFor({ state: "detached" });
      // Every card on screen asked again after each of the two installs.
      await until(
        async () => (await hub.calls("install_state")).filter((a) => a.productSlug === "zorva").length === refreshesBefore + 2,
        "two refreshes of another card",
      );

      await goTo(hub, "Downloads");
      const recent = page.locator("ul.jobs li.card");
      await expectText(recent.locator(".product .label"), "done");
      await expectText(recent.locator("p.pending"), "Finished");
      await expectText(page.locator(".row.between .label"), "Recent");
      await noViolations(hub);
      await hub.close();
    },
  ],
  [
    "a failed job is kept under Recent and asks for attention on its card",
    async ({ context, url }) => {
      const refusal = "That plug-in is not signed by ZORVA Works, or has been altered since it was. Nothing was installed.";
      const hub = await openHub(context, url, {
        theme: "light",
        answers: answers({ "install_product:dune_keys": { error: { kind: "untrusted", message: refusal } } }),
        held: ["download_product:zorva"],
      });
      const { page } = hub;
      await showLibrary(hub);
      const dune = card(page, "Dune Keys");
      await dune.locator("button.primary").click();
      await dune.locator(".menu-attention").waitFor();
      await expectText(dune.locator("button.primary"), "Install");
      assert.equal(await dune.locator("summary").getAttribute("aria-label"), "More actions for Dune Keys — attention needed");
      await dune.locator("summary").click();
      await dune.locator(".menu-list button", { hasText: "Installation details · Attention" }).click();
      const details = page.getByRole("dialog", { name: "Dune Keys · Installation details" });
      await expectText(details.locator(".notice.notice-error[role=alert]"), refusal);
      await screenshot(page, "installation-details-failed-light");
      await details.locator("button", { hasText: "Close" }).click();

      // Two clicks in the same instant start one job.
      await card(page, "ZORVA Suite").locator("button.primary").evaluate((button) => {
        button.click();
        button.click();
      });
      await hub.waitHeld("download_product", "zorva");
      assert.equal((await hub.calls("download_product")).filter((a) => a.productSlug === "zorva").length, 1);
      await screenshot(page, "library-light-running");

      await goTo(hub, "Downloads");
      const lists = page.locator("ul.jobs");
      await expectText(lists.nth(0).locator("li .product h2"), "ZORVA Suite");
      await expectText(lists.nth(0).locator("li .progress-wrap p"), "Starting…");
      await expectText(lists.nth(1).locator("li .product .label"), "failed");
      await expectText(lists.nth(1).locator("li .notice.notice-error[role=alert]"), refusal);
      await screenshot(page, "downloads-light");

      await page.locator(".row.between button.linkish", { hasText: "Clear" }).click();
      await until(async () => (await lists.count()) === 1, "the Recent list to go");
      assert.equal(await page.locator(".row.between .label", { hasText: "Recent" }).count(), 0);
      await expectText(page.locator(".sidebar-nav .badge"), "1");
      await goTo(hub, "My Products");
      await showLibrary(hub);
      assert.equal(await card(page, "Dune Keys").locator(".menu-attention").count(), 0);
      await noViolations(hub);
      await hub.close();
    },
  ],
  [
    "an ended session returns to sign-in without a failed job",
    async ({ context, url }) => {
      const hub = await openHub(context, url, {
        answers: answers({
          "download_product:dune_keys": { error: { kind: "session_expired", message: "Your session has ended. Please sign in again." } },
          sign_in: { ok: { id: "u1", email: "ada@example.com", email_confirmed: true } },
        }),
      });
      const { page } = hub;
      await showLibrary(hub);
      await card(page, "Dune Keys").locator("button.primary").click();
      await expectText(page.locator(".notice.notice-info[role=status]"), "Your session has ended. Please sign in again.");
      await page.locator("#email").fill("ada@example.com");
      await page.locator("#password").fill("secret");
      await page.locator("button.primary", { hasText: "Sign in" }).click();
      await showLibrary(hub);
      await goTo(hub, "Downloads");
      await expectText(page.locator(".card .card-title"), "Nothing downloading.");
      assert.equal(await page.locator(".sidebar-nav .badge").count(), 0);
      await noViolations(hub);
      await hub.close();
    },
  ],
];

// The e2e runner hands each scenario a page of its own mock; these open theirs beside it.
export const scenarios = cases.map(([name, run]) => ({
  name: `library: ${name}`,
  run: (t) => run({ context: t.page.context(), url: t.server.url }),
}));

// What a screen reader is told of the controls, from each engine's own accessibility tree: what a
// control is, its name and its state.

import assert from "node:assert/strict";
import { accessibleNode } from "./accessibility.mjs";
import { openHub, screenshot, until } from "./library-harness.mjs";
import { answers, card } from "./library.e2e.mjs";

// Waits until the engine's tree says what `want` says of the element (expanded where it can tell).
async function untilTold(page, locator, want) {
  let seen;
  await until(async () => {
    seen = await accessibleNode(page, locator);
    return seen.role === want.role && seen.name === want.name && (seen.expanded === null || seen.expanded === want.expanded);
  }, `${JSON.stringify(want)}`).catch((error) => {
    throw new Error(`${error.message}; the tree says ${JSON.stringify(seen)}`);
  });
  assert.equal(await locator.getAttribute("aria-expanded"), String(want.expanded));
}

const cases = [
  [
    "a card's menu button is a button that says whether its menu is open",
    async ({ context, url }) => {
      const refusal = "That plug-in is not signed by ZORVA Works, or has been altered since it was. Nothing was installed.";
      const hub = await openHub(context, url, {
        answers: answers({ "install_product:dune_keys": { error: { kind: "untrusted", message: refusal } } }),
      });
      const { page } = hub;
      await page.locator("h1.title", { hasText: "My Products" }).waitFor();
      const velmar = card(page, "Velmar").locator("summary.menu-button");
      await untilTold(page, velmar, { role: "button", name: "More actions for Velmar", expanded: false });
      await velmar.click();
      await card(page, "Velmar").locator(".menu-list").waitFor();
      await untilTold(page, velmar, { role: "button", name: "More actions for Velmar", expanded: true });
      await screenshot(page, "menu-button-open-dark");
      await page.keyboard.press("Escape");
      await untilTold(page, velmar, { role: "button", name: "More actions for Velmar", expanded: false });

      // A failed job asks for attention in the button's name.
      const dune = card(page, "Dune Keys");
      await dune.locator("button.primary").click();
      await dune.locator(".menu-attention").waitFor();
      const attention = "More actions for Dune Keys — attention needed";
      await untilTold(page, dune.locator("summary.menu-button"), { role: "button", name: attention, expanded: false });
      assert.deepEqual(hub.problems, []);
      await hub.close();
    },
  ],
];

export const scenarios = cases.map(([name, run]) => ({
  name: `accessibility: ${name}`,
  run: (t) => run({ context: t.page.context(), url: t.server.url }),
}));

// What assistive technology is told of one element, as the engine's own accessibility tree has it
// (not as a script would work it out from the markup): its role, its name, whether it is expanded
// and how politely its changes are told (live). Chromium answers through its DevTools protocol.
// WebKitGTK answers through WebDriver's computed role and label, which are what its AT-SPI tree
// shows; WebDriver has no way to the tree's states and properties, so there `expanded` and `live`
// are null and a scenario checks the `aria-expanded` that WebKitGTK maps to AT-SPI's expandable
// and expanded states.

import { engineOf } from "./engines.mjs";

/** { role, name, expanded, live } of the one element `locator` finds; role "" when the tree has none. */
export async function accessibleNode(page, locator) {
  if (engineOf(page) === "webkit") return { ...(await locator.computedAccessibility()), expanded: null, live: null };
  await locator.evaluate((element) => (window.__e2eAccessible = element));
  const devtools = await page.context().newCDPSession(page);
  try {
    const { result } = await devtools.send("Runtime.evaluate", { expression: "window.__e2eAccessible" });
    const { nodes } = await devtools.send("Accessibility.getPartialAXTree", { objectId: result.objectId, fetchRelatives: false });
    const [node] = nodes;
    const property = (name) => node.properties?.find((each) => each.name === name)?.value.value ?? null;
    return {
      role: node.ignored ? "" : (node.role?.value ?? ""),
      name: node.name?.value ?? "",
      expanded: property("expanded"),
      live: property("live"),
    };
  } finally {
    await devtools.detach();
    await page.evaluate(() => delete window.__e2eAccessible);
  }
}

// What assistive technology is told of one element, as the engine's own accessibility tree has it
// (not as a script would work it out from the markup): its role, its name and whether it is
// expanded. Chromium answers through its DevTools protocol. WebKitGTK answers through WebDriver's
// computed role and label, which are what its AT-SPI tree shows; WebDriver has no way to the
// tree's states, so there `expanded` is null and a scenario checks the `aria-expanded` that
// WebKitGTK maps to AT-SPI's expandable and expanded states.

import { engineOf } from "./engines.mjs";

/** { role, name, expanded } of the one element `locator` finds; role "" when the tree has none. */
export async function accessibleNode(page, locator) {
  if (engineOf(page) === "webkit") return { ...(await locator.computedAccessibility()), expanded: null };
  await locator.evaluate((element) => (window.__e2eAccessible = element));
  const devtools = await page.context().newCDPSession(page);
  try {
    const { result } = await devtools.send("Runtime.evaluate", { expression: "window.__e2eAccessible" });
    const { nodes } = await devtools.send("Accessibility.getPartialAXTree", { objectId: result.objectId, fetchRelatives: false });
    const [node] = nodes;
    const expanded = node.properties?.find((property) => property.name === "expanded")?.value.value;
    return { role: node.ignored ? "" : (node.role?.value ?? ""), name: node.name?.value ?? "", expanded: expanded ?? null };
  } finally {
    await devtools.detach();
    await page.evaluate(() => delete window.__e2eAccessible);
  }
}

// Runs in the page: finds the elements a locator's steps describe, the way the scenarios' Playwright
// locators do (CSS with hasText/has filters, role and accessible name, label, text, nth), so one
// scenario source drives Chromium through Playwright and WebKitGTK through WebDriver.
// Sent as the source of a function; it must not use anything outside itself.

export function locate(steps) {
  const normalize = (text) => String(text ?? "").replace(/\s+/g, " ").trim();
  const matches = (text, want, exact) => {
    const value = normalize(text);
    if (want && typeof want === "object") return new RegExp(want.source, want.flags).test(value);
    return exact ? value === normalize(want) : value.toLowerCase().includes(normalize(want).toLowerCase());
  };
  const hiddenFromTree = (element) => {
    for (let node = element; node && node.nodeType === 1; node = node.parentElement) {
      if (node.getAttribute("aria-hidden") === "true") return true;
      const style = getComputedStyle(node);
      if (style.display === "none") return true;
    }
    return getComputedStyle(element).visibility === "hidden";
  };
  const IMPLICIT = [
    ["button", 'button, input[type="button"], input[type="submit"], input[type="reset"]'],
    ["link", "a[href]"],
    ["heading", "h1, h2, h3, h4, h5, h6"],
    ["dialog", "dialog"],
    ["checkbox", 'input[type="checkbox"]'],
    ["radio", 'input[type="radio"]'],
    ["textbox", 'textarea, input:not([type]), input[type="text"], input[type="email"], input[type="password"], input[type="search"], input[type="url"], input[type="tel"]'],
    ["list", "ul, ol"],
    ["listitem", "li"],
    ["progressbar", "progress"],
    ["navigation", "nav"],
    ["main", "main"],
    ["combobox", "select"],
    ["img", 'img:not([alt=""])'],
    ["group", "details, fieldset"],
  ];
  const roleOf = (element) => {
    const explicit = (element.getAttribute("role") ?? "").trim().split(/\s+/)[0];
    if (explicit) return explicit;
    const found = IMPLICIT.find(([, selector]) => element.matches(selector));
    return found ? found[0] : "";
  };
  const textOf = (node) => {
    if (node.nodeType === 3) return node.data;
    if (node.nodeType !== 1 || hiddenFromTree(node)) return "";
    if (node.hasAttribute("aria-label")) return node.getAttribute("aria-label");
    if (node.tagName === "IMG") return node.getAttribute("alt") ?? "";
    return [...node.childNodes].map(textOf).join("");
  };
  const byIds = (ids) =>
    ids
      .split(/\s+/)
      .map((id) => document.getElementById(id))
      .filter(Boolean)
      .map((target) => [...target.childNodes].map(textOf).join(""))
      .join(" ");
  const labelsOf = (element) => {
    const texts = [];
    if (element.hasAttribute("aria-labelledby")) texts.push(byIds(element.getAttribute("aria-labelledby")));
    if (element.hasAttribute("aria-label")) texts.push(element.getAttribute("aria-label"));
    for (const label of element.labels ?? []) texts.push(textOf(label));
    return texts.map(normalize);
  };
  const NAMED_BY_CONTENT = new Set(["button", "link", "heading", "radio", "checkbox", "menuitem", "tab", "option", "listitem", "cell", "switch"]);
  const nameOf = (element) => {
    const labels = labelsOf(element);
    if (labels.length > 0) return labels[0];
    if (element.tagName === "IMG") return normalize(element.getAttribute("alt"));
    if (element.tagName === "INPUT" && ["button", "submit", "reset"].includes(element.type)) return normalize(element.value);
    if (NAMED_BY_CONTENT.has(roleOf(element))) {
      const content = normalize(textOf(element));
      if (content) return content;
    }
    return normalize(element.getAttribute("title"));
  };
  const within = (roots, selector) => {
    const found = new Set();
    for (const root of roots) for (const element of root.querySelectorAll(selector)) found.add(element);
    return [...found];
  };
  const filter = (elements, step) =>
    elements.filter(
      (element) =>
        (step.hasText === undefined || matches(element.textContent, step.hasText, false)) &&
        (step.has === undefined || locateFrom([element], step.has).length > 0) &&
        (step.hasNot === undefined || locateFrom([element], step.hasNot).length === 0),
    );
  function locateFrom(roots, list) {
    let current = roots;
    for (const step of list) {
      if (step.kind === "css") current = filter(within(current, step.selector), step);
      else if (step.kind === "filter") current = filter(current, step);
      else if (step.kind === "nth") {
        const picked = step.index < 0 ? current.at(step.index) : current[step.index];
        current = picked ? [picked] : [];
      } else if (step.kind === "role") {
        current = within(current, "*").filter(
          (element) =>
            roleOf(element) === step.role &&
            !hiddenFromTree(element) &&
            (step.name === undefined || matches(nameOf(element), step.name, step.exact)),
        );
      } else if (step.kind === "label") {
        current = within(current, "*").filter((element) => labelsOf(element).some((label) => matches(label, step.text, step.exact)));
      } else if (step.kind === "text") {
        const all = within(current, "*").filter((element) => matches(element.textContent, step.text, step.exact));
        current = all.filter((element) => ![...element.children].some((child) => all.includes(child)));
      } else throw new Error(`unknown locator step ${step.kind}`);
    }
    return current;
  }
  return locateFrom([document], steps);
}

// The part of Playwright's Page and Locator that the scenarios use, over a WebDriver session, so
// one scenario source runs in WebKitGTK as it runs in Chromium. Locators are lazy step lists
// resolved in the page on every use (locate.js); actions wait for one visible, enabled, unobscured
// element that stands still for a frame, then send real pointer and key input through WebDriver.

import { writeFileSync } from "node:fs";
import { cropImage, decodePng, encodePng } from "../png.mjs";
import { elementId, isElementReference } from "./client.mjs";
import { locate } from "./locate.js";
import { keySequence } from "./keys.mjs";
import { WAIT_MS } from "../waits.mjs";

const LOCATE = locate.toString();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A character drawn in no colour, outside <body> and out of the way of the pointer and of
// assistive technology: changing it makes the page paint without changing what it draws.
const REPAINT_UNSEEN = `
  let mark = document.getElementById("e2e-repaint");
  if (!mark) {
    mark = document.createElement("span");
    mark.id = "e2e-repaint";
    mark.setAttribute("aria-hidden", "true");
    Object.assign(mark.style, { position: "fixed", left: "0", top: "0", color: "transparent",
      pointerEvents: "none", font: "1px monospace" });
    document.documentElement.append(mark);
  }
  mark.textContent = mark.textContent === "0" ? "1" : "0";`;
const textMatcher = (value) => (value instanceof RegExp ? { source: value.source, flags: value.flags } : value);

function filterStep(kind, options = {}) {
  const step = { kind };
  if (options.hasText !== undefined) step.hasText = textMatcher(options.hasText);
  if (options.has !== undefined) step.has = options.has.steps;
  if (options.hasNot !== undefined) step.hasNot = options.hasNot.steps;
  return step;
}

// In-page helpers every element script gets: the locator and `visible` as Playwright defines it
// (rendered, a box, not visibility:hidden). The content of a closed <details> keeps a box in
// WebKitGTK; checkVisibility() knows it is not drawn.
const ELEMENT_PRELUDE = `
  const locate = (${LOCATE});
  const visible = (e) => {
    if (e.checkVisibility && !e.checkVisibility()) return false;
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== "hidden";
  };
`;

class Locator {
  constructor(page, steps) {
    this.page = page;
    this.steps = steps;
  }

  #with(step) {
    return new Locator(this.page, [...this.steps, step]);
  }
  locator(selector, options) {
    return this.#with({ ...filterStep("css", options), selector });
  }
  getByRole(role, { name, exact = false } = {}) {
    return this.#with({ kind: "role", role, name: textMatcher(name), exact });
  }
  getByLabel(text, { exact = false } = {}) {
    return this.#with({ kind: "label", text: textMatcher(text), exact });
  }
  getByText(text, { exact = false } = {}) {
    return this.#with({ kind: "text", text: textMatcher(text), exact });
  }
  filter(options) {
    return this.#with(filterStep("filter", options));
  }
  nth(index) {
    return this.#with({ kind: "nth", index });
  }
  first() {
    return this.nth(0);
  }
  last() {
    return this.nth(-1);
  }

  // Runs `body` (source text using `element` and `arg`) on the one element, waiting until there is one.
  async #onOne(body, arg, { timeout = this.page.timeout, until } = {}) {
    const script = `${ELEMENT_PRELUDE}
      const found = locate(arguments[0]);
      if (found.length > 1) return { state: "many", count: found.length };
      if (found.length === 0) return { state: "missing" };
      const element = found[0];
      const arg = arguments[1];
      return Promise.resolve((async () => { ${body} })()).then((value) => ({ state: "ok", value }));`;
    const deadline = Date.now() + timeout;
    for (;;) {
      const reply = await this.page.execute(script, [this.steps, arg]);
      if (reply.state === "many") throw new Error(`strict mode: ${reply.count} elements match ${this.#describe()}`);
      if (reply.state === "ok" && (until === undefined || until(reply.value))) return reply.value;
      if (Date.now() > deadline) {
        const seen = reply.state === "ok" ? JSON.stringify(reply.value) : "no element";
        throw new Error(`timed out after ${timeout} ms waiting for ${this.#describe()} (${seen})`);
      }
      await sleep(25);
    }
  }
  #describe() {
    return JSON.stringify(this.steps);
  }

  async count() {
    return this.page.execute(`${ELEMENT_PRELUDE} return locate(arguments[0]).length;`, [this.steps]);
  }
  async allTextContents() {
    return this.page.execute(`${ELEMENT_PRELUDE} return locate(arguments[0]).map((e) => e.textContent);`, [this.steps]);
  }
  // Playwright's page.$$eval(selector, fn, arg) is page.locator(selector).evaluateAll(fn, arg).
  async evaluateAll(fn, arg) {
    return this.page.execute(`${ELEMENT_PRELUDE} return (${fn})(locate(arguments[0]), arguments[1]);`, [this.steps, arg ?? null]);
  }
  evaluate(fn, arg) {
    return this.#onOne(`return (${fn})(element, arg);`, arg ?? null);
  }
  textContent() {
    return this.#onOne("return element.textContent;");
  }
  innerText() {
    return this.#onOne("return element.innerText;");
  }
  inputValue() {
    return this.#onOne("return element.value;");
  }
  getAttribute(name) {
    return this.#onOne("return element.getAttribute(arg);", name);
  }
  // As Playwright counts it: disabled natively, or marked aria-disabled (itself or an ancestor).
  isDisabled() {
    return this.#onOne("return element.matches(':disabled') || element.closest('[aria-disabled=\"true\"]') !== null;");
  }
  async isEnabled() {
    return !(await this.isDisabled());
  }
  isChecked() {
    return this.#onOne("return element.checked ?? element.getAttribute('aria-checked') === 'true';");
  }
  async isVisible() {
    const states = await this.page.execute(`${ELEMENT_PRELUDE} return locate(arguments[0]).map(visible);`, [this.steps]);
    if (states.length > 1) throw new Error(`strict mode: ${states.length} elements match ${this.#describe()}`);
    return states[0] === true;
  }
  async isHidden() {
    return !(await this.isVisible());
  }
  boundingBox() {
    return this.#onOne(`
      if (!visible(element)) return null;
      const r = element.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };`);
  }
  focus() {
    return this.#onOne("element.focus();");
  }
  async waitFor({ state = "visible", timeout = this.page.timeout } = {}) {
    const script = `${ELEMENT_PRELUDE} return locate(arguments[0]).map(visible);`;
    const done = {
      attached: (states) => states.length > 0,
      detached: (states) => states.length === 0,
      visible: (states) => states.some(Boolean),
      hidden: (states) => !states.some(Boolean),
    }[state];
    const deadline = Date.now() + timeout;
    while (!done(await this.page.execute(script, [this.steps]))) {
      if (Date.now() > deadline) throw new Error(`timed out after ${timeout} ms waiting for ${this.#describe()} to be ${state}`);
      await sleep(25);
    }
  }

  // Where a pointer would press the element: scrolled into view, visible, enabled, still for a
  // frame and the topmost thing at its middle (with `force`, only scrolled into view).
  async #target({ enabled, force = false }) {
    const point = await this.#onOne(
      `
      if (!arg.force && !visible(element)) return { wait: "hidden" };
      if (!arg.force && arg.enabled && element.matches(":disabled")) return { wait: "disabled" };
      const before = element.getBoundingClientRect();
      const inView = before.top >= 0 && before.left >= 0 && before.bottom <= innerHeight && before.right <= innerWidth;
      if (!inView) element.scrollIntoView({ block: "center", inline: "center" });
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const r = element.getBoundingClientRect();
      const moved = r.x !== before.x || r.y !== before.y || r.width !== before.width || r.height !== before.height;
      if (inView && moved && !arg.force) return { wait: "moving" };
      const x = Math.floor(r.left + r.width / 2), y = Math.floor(r.top + r.height / 2);
      if (arg.force) return { x, y };
      const hit = document.elementFromPoint(x, y);
      if (!hit || !(hit === element || element.contains(hit))) return { wait: "covered by " + (hit ? hit.outerHTML.slice(0, 80) : "nothing") };
      return { x, y };`,
      { enabled, force },
      { until: (value) => value.wait === undefined },
    );
    return point;
  }
  async click({ force = false } = {}) {
    const { x, y } = await this.#target({ enabled: true, force });
    await this.page.mouse.click(x, y);
  }
  async hover({ force = false } = {}) {
    const { x, y } = await this.#target({ enabled: false, force });
    await this.page.mouse.move(x, y);
  }
  async fill(value) {
    await this.#onOne("element.focus(); element.select?.();");
    const reference = await this.#reference();
    await this.page.session.command("POST", `/element/${elementId(reference)}/clear`, {});
    if (value !== "") await this.page.session.command("POST", `/element/${elementId(reference)}/value`, { text: value });
  }
  async press(key) {
    await this.focus();
    await this.page.keyboard.press(key);
  }
  // Not Playwright's: the role and name WebKitGTK's own accessibility tree gives the element
  // (WebDriver's computed role and label; it has no way to the tree's states). See accessibility.mjs.
  async computedAccessibility() {
    const element = elementId(await this.#reference());
    const [role, name] = await Promise.all([
      this.page.session.command("GET", `/element/${element}/computedrole`),
      this.page.session.command("GET", `/element/${element}/computedlabel`),
    ]);
    return { role, name };
  }
  async #reference() {
    const reference = await this.#onOne("return element;");
    if (!isElementReference(reference)) throw new Error(`no element reference for ${this.#describe()}`);
    return reference;
  }
  // WebKitGTK's own element screenshot draws a clipped element (overflow: hidden, rounded) black,
  // so the element is cut out of a screenshot of the page.
  async screenshot({ path } = {}) {
    const box = await this.#onOne(`
      element.scrollIntoView({ block: "nearest", inline: "nearest" });
      const r = element.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };`);
    const png = encodePng(cropImage(decodePng(await this.page.screenshot()), box));
    if (path) writeFileSync(path, png);
    return png;
  }
}

class Keyboard {
  constructor(page) {
    this.page = page;
  }
  async #keys(actions) {
    await this.page.actions([{ type: "key", id: "keyboard", actions }]);
  }
  press(combination) {
    const keys = keySequence(combination);
    return this.#keys([...keys.map((value) => ({ type: "keyDown", value })), ...keys.reverse().map((value) => ({ type: "keyUp", value }))]);
  }
  down(key) {
    return this.#keys(keySequence(key).map((value) => ({ type: "keyDown", value })));
  }
  up(key) {
    return this.#keys(keySequence(key).map((value) => ({ type: "keyUp", value })));
  }
  type(text) {
    return this.#keys([...text].flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]));
  }
}

class Mouse {
  constructor(page) {
    this.page = page;
    this.at = { x: 0, y: 0 };
    this.wheels = 0;
  }
  #pointer(actions) {
    return this.page.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);
  }
  move(x, y) {
    this.at = { x: Math.floor(x), y: Math.floor(y) };
    return this.#pointer([{ type: "pointerMove", origin: "viewport", ...this.at, duration: 0 }]);
  }
  // As Playwright's: one wheel event where the pointer is; it does not wait for the scrolling.
  // WebKitGTK delivers only the first scroll of a wheel input source, so each gets a new one.
  wheel(deltaX, deltaY) {
    this.wheels += 1;
    const scroll = { type: "scroll", origin: "viewport", ...this.at, deltaX: Math.round(deltaX), deltaY: Math.round(deltaY) };
    return this.page.actions([{ type: "wheel", id: `wheel-${this.wheels}`, actions: [scroll] }]);
  }
  click(x, y) {
    this.at = { x: Math.floor(x), y: Math.floor(y) };
    return this.#pointer([
      { type: "pointerMove", origin: "viewport", x: Math.floor(x), y: Math.floor(y), duration: 0 },
      { type: "pointerDown", button: 0 },
      { type: "pointerUp", button: 0 },
    ]);
  }
}

export class WebDriverPage {
  constructor(browser, handle) {
    this.browser = browser;
    this.session = browser.session;
    this.handle = handle;
    this.timeout = WAIT_MS;
    this.listeners = { pageerror: [], console: [] };
    this.initScripts = [];
    this.media = { colorScheme: "light", reducedMotion: "no-preference" };
    this.keyboard = new Keyboard(this);
    this.mouse = new Mouse(this);
    this.request = { get: (url) => this.browser.fetchFromPage(url) };
  }

  context() {
    return this.browser.context;
  }
  setDefaultTimeout(ms) {
    this.timeout = ms;
  }
  on(event, handler) {
    // Responses are not observable through WebDriver; the test server answers every path anyway.
    this.listeners[event]?.push(handler);
  }

  // Runs a script in this page; the page's errors and console errors seen since the last call
  // are handed to the listeners.
  async execute(body, args = []) {
    await this.browser.select(this);
    const wrapped = `
      const run = () => { ${body} };
      const drain = () => (window.__e2e ? window.__e2e.drain() : []);
      return Promise.resolve().then(run).then(
        (value) => ({ value, events: drain() }),
        (error) => ({ error: String(error && error.stack ? error.message + "\\n" + error.stack : error), events: drain() }));`;
    const reply = await this.session.command("POST", "/execute/sync", { script: wrapped, args });
    for (const event of reply.events) this.#dispatch(event);
    if ("error" in reply) throw new Error(`in the page: ${reply.error}`);
    return reply.value;
  }
  #dispatch(event) {
    if (event.type === "pageerror") {
      for (const handler of this.listeners.pageerror) handler(Object.assign(new Error(event.text), { message: event.text }));
    } else {
      for (const handler of this.listeners.console) handler({ type: () => event.level, text: () => event.text });
    }
  }
  async actions(actions) {
    await this.browser.select(this);
    await this.session.command("POST", "/actions", { actions });
    await this.execute("return null;");
  }

  evaluate(fn, arg) {
    if (typeof fn !== "function") throw new Error("evaluate takes a function");
    return this.execute(`return (${fn})(arguments[0]);`, [arg ?? null]);
  }
  async waitForFunction(fn, arg, { timeout = this.timeout } = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(fn, arg);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out after ${timeout} ms waiting for ${String(fn).slice(0, 120)}`);
      await sleep(25);
    }
  }
  addInitScript(fn, arg) {
    this.initScripts.push(`(${fn})(${JSON.stringify(arg ?? null)});`);
  }
  async goto(url) {
    this.browser.server.prepare({ scripts: this.initScripts, media: this.media });
    await this.browser.select(this);
    await this.session.command("POST", "/url", { url });
  }
  async emulateMedia(media) {
    this.media = { ...this.media, ...media };
    this.browser.server.prepare({ scripts: this.initScripts, media: this.media });
    await this.execute("return window.__e2e ? window.__e2e.setMedia(arguments[0]) : null;", [this.media]);
  }
  // The window is resized from outside; the page sees the new size some frames later, as many as
  // a busy machine takes. The window's frame around the page is measured, not assumed.
  async setViewportSize({ width, height }) {
    await this.browser.select(this);
    const inner = () =>
      this.execute(
        "return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r([innerWidth, innerHeight]))));",
      );
    let seen = await inner();
    for (let attempt = 0; attempt < 20; attempt += 1) {
      if (seen[0] === width && seen[1] === height) return;
      const outer = await this.session.command("GET", "/window/rect");
      await this.session.command("POST", "/window/rect", {
        width: outer.width + width - seen[0],
        height: outer.height + height - seen[1],
      });
      const before = seen;
      const deadline = Date.now() + this.timeout;
      do {
        if (Date.now() > deadline) throw new Error(`the page kept its ${before.join("×")} viewport when asked for ${width}×${height}`);
        seen = await inner();
      } while (seen[0] === before[0] && seen[1] === before[1]);
    }
    throw new Error(`the window would not take a ${width}×${height} viewport (it has ${seen.join("×")})`);
  }
  viewportSize() {
    return this.execute("return { width: innerWidth, height: innerHeight };");
  }
  // WebKitGTK without compositing answers a screenshot after the page's next paint, and a page
  // whose animation has just stopped may not paint again on its own, so the request would wait
  // for ever. While it waits, a mark nobody sees is redrawn.
  async screenshot({ path } = {}) {
    await this.browser.select(this);
    let answered = false;
    const shot = this.session.command("GET", "/screenshot");
    shot.then(() => (answered = true), () => (answered = true));
    const deadline = Date.now() + this.timeout;
    for (;;) {
      await Promise.race([shot, sleep(50)]);
      if (answered) break;
      if (Date.now() > deadline) throw new Error(`no screenshot within ${this.timeout} ms, though the page was redrawn`);
      await this.session.command("POST", "/execute/sync", { script: REPAINT_UNSEEN, args: [] });
    }
    const png = Buffer.from(await shot, "base64");
    if (path) writeFileSync(path, png);
    return png;
  }
  locator(selector, options) {
    return new Locator(this, []).locator(selector, options);
  }
  $$eval(selector, fn, arg) {
    return this.locator(selector).evaluateAll(fn, arg);
  }
  getByRole(role, options) {
    return new Locator(this, []).getByRole(role, options);
  }
  getByLabel(text, options) {
    return new Locator(this, []).getByLabel(text, options);
  }
  getByText(text, options) {
    return new Locator(this, []).getByText(text, options);
  }
  close() {
    return this.browser.closePage(this);
  }
}

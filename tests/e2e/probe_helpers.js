// The first step of every end-to-end run: small helpers the later steps call as window.__e2e.
// Steps only read the page and wait; clicks and typing come from the test through the X server,
// as a user's would. Every wait gives up with the page's text, so a step always answers: after
// the tests' own patience (tests/support/patience.hpp), well before the program's hang guard.
const POLL_MS = 50;
const LIMIT_MS = 120_000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What a user sees: a box with a size that nothing hides. A box alone is not enough: WebKit lays
// out the content of a closed <details> too (one row away from where the open menu shows it), and
// a click aimed there before the menu has opened lands on the next entry.
function visible(el) {
  const box = el.getBoundingClientRect();
  return box.width > 0 && box.height > 0 && el.checkVisibility({ visibilityProperty: true });
}

function matches(el, text) {
  return text === undefined || el.textContent.trim() === text;
}

const e2e = {
  // Resolves with the first truthy value of check(), polling; throws after the limit.
  async waitFor(check, what, limit = LIMIT_MS) {
    const end = Date.now() + limit;
    for (;;) {
      const value = check();
      if (value) return value;
      if (Date.now() > end) {
        throw new Error(`timed out waiting for ${what}; the page shows: ${document.body.innerText.slice(0, 600)}`);
      }
      await sleep(POLL_MS);
    }
  },

  // The visible elements matching `selector` whose trimmed text is `text` (any text when omitted),
  // inside `root` (an element, or a function giving one as the page changes; the document when
  // omitted).
  all(selector, text, root = document) {
    const scope = typeof root === "function" ? root() : root;
    if (!scope) return [];
    return [...scope.querySelectorAll(selector)].filter((el) => visible(el) && matches(el, text));
  },

  async element(selector, text) {
    return e2e.waitFor(() => e2e.all(selector, text)[0], `${selector}${text === undefined ? "" : ` "${text}"`}`);
  },

  // Where to click an element, in the web view's own pixels; waits until it is there and enabled.
  async centre(selector, text, root) {
    const el = await e2e.waitFor(
      () => e2e.all(selector, text, root).find((candidate) => !candidate.disabled),
      `an enabled ${selector} "${text ?? ""}"`,
    );
    el.scrollIntoView({ block: "nearest" });
    const box = el.getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
  },

  // Keys typed before the page has moved its focus would land elsewhere.
  async focused(selector) {
    await e2e.waitFor(() => document.activeElement?.matches(selector), `the focus on ${selector}`);
    return true;
  },

  // The value an input holds once typing has reached it.
  async valueOf(selector, expected) {
    await e2e.waitFor(() => document.querySelector(selector)?.value === expected, `${selector} to hold what was typed`);
    return true;
  },

  // Two frames later whatever the last change drew is on screen.
  async painted() {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  },

  texts(selector, root) {
    return e2e.all(selector, undefined, root).map((el) => el.textContent.trim());
  },

  // The product card whose heading is `name`.
  card(name) {
    return e2e.all(".cover-card").find((card) => card.querySelector("h2")?.textContent.trim() === name) ?? null;
  },

  // A progress bar's value, or null when it has none (indeterminate) or is not there.
  progressOf(root) {
    const bar = root?.querySelector("progress");
    return bar && bar.hasAttribute("value") ? { value: bar.value, max: bar.max } : null;
  },

  // What a product card shows: its version label, primary button, progress and menu's name.
  cardState(name) {
    const card = e2e.card(name);
    if (!card) return null;
    return {
      version: card.querySelector(".cover-title .label")?.textContent.trim() ?? null,
      primary: card.querySelector("button.primary")?.textContent.trim() ?? null,
      progress: e2e.progressOf(card.querySelector(".progress-wrap")),
      progressText: card.querySelector(".progress-wrap .pending")?.textContent.trim() ?? null,
      menu: card.querySelector("summary")?.getAttribute("aria-label") ?? null,
    };
  },

  // The Downloads view's jobs: which list, name, stage label, progress and status line.
  jobs() {
    return e2e.all(".jobs > li").map((job) => ({
      list: job.parentElement.getAttribute("aria-label"),
      name: job.querySelector("h2")?.textContent.trim() ?? null,
      stage: job.querySelector(".product .label")?.textContent.trim() ?? null,
      progress: e2e.progressOf(job),
      status: job.querySelector(".pending, .notice")?.textContent.trim() ?? null,
    }));
  },

  // The open installation-details dialog: its heading and its lines.
  details() {
    const dialog = document.querySelector("dialog.installation-dialog[open]");
    if (!dialog) return null;
    return {
      heading: dialog.querySelector("h2")?.textContent.trim() ?? null,
      lines: e2e.texts(".installation-details p, .installation-details li", dialog),
      errors: e2e.texts(".notice-error", dialog),
    };
  },

  // What the tests compare: the theme in effect, the open dialog, and the texts of the common parts.
  state() {
    const dialog = document.querySelector('[role="dialog"][aria-label="Preferences"]');
    const current = (root) =>
      root ? [...root.querySelectorAll('[aria-current="page"]')].map((el) => el.textContent.trim()) : [];
    return {
      theme: document.documentElement.dataset.theme ?? null,
      title: e2e.texts(".title")[0] ?? null,
      notices: e2e.texts(".notice"),
      preferencesOpen: dialog !== null,
      sidebarCurrent: current(document.querySelector(".sidebar")),
      paneCurrent: current(dialog),
      checkedTheme: dialog ? e2e.texts('[role="radio"][aria-checked="true"] .choice-label') : [],
      locationPaths: e2e.texts(".location-path"),
      signedInEmail: e2e.texts(".signed-in-email")[0] ?? null,
      identityName: e2e.texts(".identity-name")[0] ?? null,
      avatar: e2e.texts(".avatar")[0] ?? null,
      restoreDisabled: e2e.all("button", "Restore defaults")[0]?.disabled ?? null,
    };
  },
};

window.__e2e = e2e;
return "ready";

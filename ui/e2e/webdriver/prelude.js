// Runs in the page before its own scripts when WebKitGTK is driven through WebDriver: collects the
// page's errors and console errors for the runner (WebDriver has no events for them) and stands in
// for the media features WebDriver cannot emulate (prefers-color-scheme, prefers-reduced-motion),
// for matchMedia; the style sheets are rewritten by the test server to match.
// Sent as the source of a function; it must not use anything outside itself.

export function installPageProbe(media) {
  const events = [];
  const describe = (value) => {
    if (value instanceof Error) return value.message;
    if (value !== null && typeof value === "object") return value.constructor?.name ?? "Object";
    return String(value);
  };
  window.addEventListener("error", (event) => events.push({ type: "pageerror", text: describe(event.error ?? event.message) }));
  window.addEventListener("unhandledrejection", (event) => events.push({ type: "pageerror", text: describe(event.reason) }));
  document.addEventListener("securitypolicyviolation", (event) =>
    events.push({ type: "console", level: "error", text: `Refused by the Content Security Policy: ${event.violatedDirective} ${event.blockedURI}` }),
  );
  const consoleError = console.error.bind(console);
  console.error = (...parts) => {
    events.push({ type: "console", level: "error", text: parts.map(String).join(" ") });
    consoleError(...parts);
  };

  let current = { ...media };
  const queries = new Set();
  const FEATURE = /^\(\s*prefers-(color-scheme|reduced-motion)\s*:\s*([a-z-]+)\s*\)$/;
  const evaluate = (text) => {
    const found = FEATURE.exec(text.trim());
    if (!found) return null;
    const key = found[1] === "color-scheme" ? "colorScheme" : "reducedMotion";
    return current[key] === found[2];
  };
  const nativeMatchMedia = window.matchMedia.bind(window);
  window.matchMedia = (text) => {
    if (evaluate(text) === null) return nativeMatchMedia(text);
    const listeners = new Set();
    const query = {
      media: text,
      get matches() {
        return evaluate(text);
      },
      onchange: null,
      addEventListener: (type, listener) => type === "change" && listeners.add(listener),
      removeEventListener: (type, listener) => listeners.delete(listener),
      addListener: (listener) => listeners.add(listener),
      removeListener: (listener) => listeners.delete(listener),
      notify() {
        const event = { matches: query.matches, media: text };
        for (const listener of listeners) listener(event);
        query.onchange?.(event);
      },
    };
    queries.add(query);
    return query;
  };

  window.__e2e = {
    drain: () => events.splice(0),
    // New media settings: the test server already rewrites style sheets for them; reload those
    // and tell matchMedia's listeners whose answer changed.
    async setMedia(next) {
      const before = new Map([...queries].map((query) => [query, query.matches]));
      current = { ...next };
      const sheets = [...document.querySelectorAll('link[rel="stylesheet"]')];
      await Promise.all(
        sheets.map(
          (link) =>
            new Promise((resolve) => {
              const fresh = link.cloneNode();
              const url = new URL(link.href);
              url.searchParams.set("media", `${current.colorScheme}-${current.reducedMotion}`);
              fresh.href = url.href;
              fresh.onload = fresh.onerror = () => {
                link.remove();
                resolve();
              };
              link.after(fresh);
            }),
        ),
      );
      for (const [query, matched] of before) if (query.matches !== matched) query.notify();
    },
  };
}

// WebKitGTK for the scenarios: a private Xvfb display, WebKitWebDriver with one MiniBrowser
// session, and a browser context whose pages are the session's windows (one page per window;
// each command first selects its page's window).

import { spawn } from "node:child_process";
import { startSession } from "./client.mjs";
import { WebDriverPage } from "./page.mjs";

/** Starts Xvfb on a free display number; resolves to { display, close }. */
export function startDisplay() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "pipe", "pipe"],
    });
    let said = "";
    xvfb.stdio[3].on("data", (chunk) => {
      said += chunk;
      if (said.endsWith("\n")) {
        resolve({
          display: `:${said.trim()}`,
          close: () =>
            new Promise((done) => {
              xvfb.once("exit", done);
              xvfb.kill();
            }),
        });
      }
    });
    xvfb.once("error", reject);
    xvfb.once("exit", (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
}

// The app's view never composites on the GPU (its hardware acceleration policy is "never"), so
// the browser here draws the same way. MiniBrowser's default path, GL compositing through Mesa's
// software rasteriser under Xvfb, is one the app never takes, and its Skia GPU worker has been
// seen to crash inside swrast_dri.so there.
const AS_THE_APP_DRAWS = { WEBKIT_DISABLE_COMPOSITING_MODE: "1" };

class WebKitBrowser {
  constructor(session, server) {
    this.session = session;
    this.server = server;
    this.selected = null;
    this.open = [];
    this.context = { newPage: () => this.newPage(), pages: () => [...this.open] };
  }

  // The session's first window stays blank for the whole run (closing it would end the session);
  // every page is a window of its own, opened from it and closed back to it.
  async newPage() {
    this.home ??= await this.session.command("GET", "/window");
    await this.#selectHandle(this.home);
    const { handle } = await this.session.command("POST", "/window/new", { type: "window" });
    const page = new WebDriverPage(this, handle);
    this.open.push(page);
    await this.select(page);
    await page.setViewportSize({ width: 1040, height: 720 });
    return page;
  }

  select(page) {
    if (page.closed) throw new Error("the page is closed");
    return this.#selectHandle(page.handle);
  }
  async #selectHandle(handle) {
    if (this.selected === handle) return;
    await this.session.command("POST", "/window", { handle });
    this.selected = handle;
  }

  async closePage(page) {
    if (page.closed) return;
    await this.select(page);
    page.closed = true;
    this.open.splice(this.open.indexOf(page), 1);
    await this.session.command("DELETE", "/window");
    this.selected = null;
    await this.#selectHandle(this.home);
  }

  async fetchFromPage(url) {
    const response = await fetch(url);
    const body = await response.text();
    return {
      status: () => response.status,
      headers: () => Object.fromEntries(response.headers.entries()),
      text: async () => body,
    };
  }
}

/**
 * WebKitGTK with the given settings as MiniBrowser options; `env` adds to the browser's environment
 * (GDK_SCALE, GDK_DPI_SCALE and the like).
 */
export async function launchWebKit(server, { browserArgs = [], env = {} } = {}) {
  const display = await startDisplay();
  try {
    const session = await startSession({
      env: { ...process.env, ...AS_THE_APP_DRAWS, DISPLAY: display.display, WAYLAND_DISPLAY: "", GDK_BACKEND: "x11", ...env },
      browserArgs,
    });
    const browser = new WebKitBrowser(session, server);
    return {
      name: "webkit",
      context: browser.context,
      async close() {
        await session.close();
        await display.close();
      },
    };
  } catch (error) {
    await display.close();
    throw error;
  }
}

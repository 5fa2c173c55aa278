// A W3C WebDriver client for WebKitGTK: starts WebKitWebDriver on a free loopback port, opens one
// MiniBrowser session and sends it commands. Errors come back as thrown Errors with the driver's text.

import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { WAIT_MS } from "../waits.mjs";

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

export const isElementReference = (value) => value !== null && typeof value === "object" && ELEMENT_KEY in value;
export const elementId = (reference) => reference[ELEMENT_KEY];

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function request(base, method, path, body) {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = await response.json();
  if (reply.value && typeof reply.value === "object" && "error" in reply.value) {
    throw new Error(`WebDriver ${method} ${path}: ${reply.value.error}: ${reply.value.message}`);
  }
  return reply.value;
}

async function untilListening(base, driver) {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended with ${driver.exitCode}`);
    try {
      return await request(base, "GET", "/status");
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
}

/**
 * Starts the driver and a MiniBrowser session with `browserArgs` added to its command line
 * (WebKitSettings as options, e.g. "--default-font-size=20"). `env` is the browser's environment.
 */
export async function startSession({ env, browserArgs = [], driver = "WebKitWebDriver", binary = MINIBROWSER }) {
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const process_ = spawn(driver, [`--port=${port}`, "--host=127.0.0.1"], { env, stdio: ["ignore", "ignore", "pipe"] });
  let driverLog = "";
  process_.stderr.on("data", (chunk) => (driverLog = (driverLog + chunk).slice(-4000)));
  try {
    await untilListening(base, process_);
    const created = await request(base, "POST", "/session", {
      capabilities: {
        alwaysMatch: {
          browserName: "MiniBrowser",
          "webkitgtk:browserOptions": { binary, args: ["--automation", ...browserArgs] },
        },
      },
    });
    const prefix = `/session/${created.sessionId}`;
    return {
      // A session that ends under the runner (the browser went away) says what the driver and the
      // browser last wrote, which is where the reason is.
      command: (method, path, body) =>
        request(base, method, `${prefix}${path}`, body).catch((error) => {
          if (/invalid session id/.test(error.message)) error.message += `\nWebKitWebDriver and MiniBrowser said:\n${driverLog}`;
          throw error;
        }),
      async close() {
        await request(base, "DELETE", prefix).catch(() => {});
        process_.kill();
      },
      log: () => driverLog,
    };
  } catch (error) {
    process_.kill();
    throw new Error(`${error.message}\n${driverLog}`);
  }
}

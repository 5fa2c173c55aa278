// Serves the build output from memory the way the native page server does: exact path, then
// path + ".html", then path + "/index.html", then "/index.html"; the policy header on HTML only.
// For a browser driven through WebDriver (which cannot add scripts before the page's own or emulate
// media features), `prepare` makes the page load a same-origin script first and rewrites the style
// sheets' prefers-color-scheme and prefers-reduced-motion queries to the emulated answers.

import { readFileSync, readdirSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, relative, sep } from "node:path";
import { PRODUCTION_POLICY, policyWithScriptHashes, scriptHashSource } from "./csp.mjs";
import { installPageProbe } from "./webdriver/prelude.js";

const MEDIA_TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".jpg": "image/jpeg",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

export function loadFileTable(dist) {
  const files = new Map();
  for (const entry of readdirSync(dist, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const full = join(entry.parentPath ?? entry.path, entry.name);
    files.set("/" + relative(dist, full).split(sep).join("/"), readFileSync(full));
  }
  return files;
}

export function bundlePaths(files) {
  return [...files.keys()].filter((path) => /^\/assets\/index-[^/]+\.js$/.test(path));
}

const PRELUDE_PATH = "/__e2e/prelude.js";
const MEDIA_FEATURE = /\(\s*prefers-(color-scheme|reduced-motion)\s*:\s*([a-z-]+)\s*\)/g;

function withEmulatedMedia(css, media) {
  return css.replace(MEDIA_FEATURE, (_, feature, value) => {
    const wanted = feature === "color-scheme" ? media.colorScheme : media.reducedMotion;
    // An always-true and a never-true query in their place.
    return wanted === value ? "(min-width: 0px)" : "(max-width: -1px)";
  });
}

function bodyOf(path, bytes, prepared) {
  if (prepared === null) return bytes;
  if (path.endsWith(".html")) return bytes.toString().replace("<head>", `<head><script src="${PRELUDE_PATH}"></script>`);
  if (path.endsWith(".css")) return withEmulatedMedia(bytes.toString(), prepared.media);
  return bytes;
}

export async function startServer(dist) {
  const files = loadFileTable(dist);
  const bundles = bundlePaths(files);
  if (bundles.length !== 1) throw new Error(`expected one script bundle in ${dist}, found ${bundles.length}`);
  const policy = policyWithScriptHashes(PRODUCTION_POLICY, [scriptHashSource(files.get(bundles[0]))]);

  let prepared = null;
  const server = createServer((request, response) => {
    if (prepared !== null && request.url === PRELUDE_PATH) {
      response.writeHead(200, { "Content-Type": "text/javascript" });
      response.end(`(${installPageProbe})(${JSON.stringify(prepared.media)});\n${prepared.scripts.join("\n")}`);
      return;
    }
    let path = decodeURIComponent(new URL(request.url ?? "/", "http://localhost").pathname);
    if (path === "" || path === "/") path = "/index.html";
    const found = [path, `${path}.html`, `${path}/index.html`, "/index.html"].find((candidate) => files.has(candidate));
    const headers = { "Content-Type": MEDIA_TYPES[extname(found)] ?? "application/octet-stream" };
    if (found.endsWith(".html")) headers["Content-Security-Policy"] = policy;
    response.writeHead(200, headers);
    response.end(bodyOf(found, files.get(found), prepared));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    policy,
    files,
    prepare: ({ scripts, media }) => (prepared = { scripts, media }),
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

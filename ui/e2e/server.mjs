// Serves the build output from memory the way the native page server does: exact path, then
// path + ".html", then path + "/index.html", then "/index.html"; the policy header on HTML only.

import { readFileSync, readdirSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, relative, sep } from "node:path";
import { PRODUCTION_POLICY, policyWithScriptHashes, scriptHashSource } from "./csp.mjs";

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

export async function startServer(dist) {
  const files = loadFileTable(dist);
  const bundles = bundlePaths(files);
  if (bundles.length !== 1) throw new Error(`expected one script bundle in ${dist}, found ${bundles.length}`);
  const policy = policyWithScriptHashes(PRODUCTION_POLICY, [scriptHashSource(files.get(bundles[0]))]);

  const server = createServer((request, response) => {
    let path = decodeURIComponent(new URL(request.url ?? "/", "http://localhost").pathname);
    if (path === "" || path === "/") path = "/index.html";
    const found = [path, `${path}.html`, `${path}/index.html`, "/index.html"].find((candidate) => files.has(candidate));
    const headers = { "Content-Type": MEDIA_TYPES[extname(found)] ?? "application/octet-stream" };
    if (found.endsWith(".html")) headers["Content-Security-Policy"] = policy;
    response.writeHead(200, headers);
    response.end(files.get(found));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    policy,
    files,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

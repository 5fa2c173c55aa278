// The page's content-security policy as the native page server sends it: the production policy
// with the script bundle's SHA-256 source added to script-src after the sources already there.

import { createHash } from "node:crypto";

export const PRODUCTION_POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; font-src 'self'; " +
  "connect-src 'self' ipc: http://ipc.localhost; object-src 'none'; base-uri 'none'; form-action 'none'; " +
  "frame-ancestors 'none'";

export function scriptHashSource(bytes) {
  return `'sha256-${createHash("sha256").update(bytes).digest("base64")}'`;
}

export function policyWithScriptHashes(policy, hashes) {
  return policy
    .split(";")
    .map((directive) => directive.trim())
    .filter((directive) => directive !== "")
    .map((directive) => (directive.split(/\s+/)[0] === "script-src" ? [directive, ...hashes].join(" ") : directive))
    .join("; ");
}

// The contract of the page's commands with the native command table (src/api.contract.test.ts):
// plain Node, no page, and the hub-invoke program named by HUB_INVOKE.
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    environment: "node",
    include: ["src/**/*.contract.test.ts"],
    testTimeout: 180000,
    hookTimeout: 180000,
  },
});

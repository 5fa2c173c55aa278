/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { TEST_LIMIT_MS } from "./src/test/waits.ts";

export default defineConfig({
  plugins: [react()],
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Every picture must be a file of its own: the native asset table serves files, and the
    // wordmark would otherwise be inlined as a data address.
    assetsInlineLimit: 0,
    // One bundle, no preload helper: the page loads exactly one script and one style sheet.
    modulePreload: false,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    // Needs the native hub-invoke program: `npm run contract` (vitest.contract.config.ts).
    exclude: ["src/**/*.contract.test.ts"],
    setupFiles: ["src/test/setup.ts"],
    // The suites share the machine with native builds and tests: wait for a slow render rather than
    // fail. Above the set-up's limit for one wait, so a wait that gives up says what it missed.
    testTimeout: TEST_LIMIT_MS,
    hookTimeout: TEST_LIMIT_MS,
    maxWorkers: 2,
    restoreMocks: true,
  },
});

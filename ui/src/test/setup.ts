import { writeFileSync } from "node:fs";
import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach, beforeEach } from "vitest";
import { installMatchMedia } from "./matchMedia";
import { ASYNC_WAIT_MS } from "./waits";

// Tells tests/ui/vitest_on_a_slow_machine_test.sh that the worker runs, so it can load the
// processor from now on (Vitest's own limit for a worker to start is not the suite's).
const startedFile = process.env.HUB_VITEST_STARTED_FILE;
if (startedFile) writeFileSync(startedFile, "");

// A find or waitFor ends as soon as what it waits for is there; the limit only decides when a
// wait gives up. The library's one second is less than a few renders take on a busy machine.
configure({ asyncUtilTimeout: ASYNC_WAIT_MS });

beforeEach(() => {
  installMatchMedia(false);
});

afterEach(async () => {
  cleanup();
  // Unmounting may still send calls (an unsubscribe) once pending promises settle.
  await new Promise((resolve) => setTimeout(resolve, 0));
  delete window.__HUB_IPC__;
  document.documentElement.removeAttribute("data-theme");
});

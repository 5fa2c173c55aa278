import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach, beforeEach } from "vitest";
import { installMatchMedia } from "./matchMedia";
import { ASYNC_WAIT_MS } from "./waits";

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

import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach } from "vitest";
import { installMatchMedia } from "./matchMedia";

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

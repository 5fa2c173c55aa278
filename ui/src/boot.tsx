import { StrictMode, version as reactVersion } from "react";
import { createRoot } from "react-dom/client";
import { describeError, uiLog } from "./api";
import { trackInputModality } from "./inputModality";
import { wrapTabAtPageEnds } from "./pageTabWrap";
import { App } from "./shell/App";

// Runs once per page load. The first "boot" line is what the native start-up watchdog waits for.
export function boot(): void {
  window.addEventListener("error", (event) => {
    uiLog("error", `${event.message} (${event.filename}:${event.lineno}:${event.colno})`);
  });
  window.addEventListener("unhandledrejection", (event) => {
    uiLog("error", `unhandled rejection: ${describeError(event.reason)}`);
  });
  uiLog("boot", `script running, react ${reactVersion}`);
  trackInputModality();
  wrapTabAtPageEnds();

  const container = document.getElementById("root");
  if (!container) {
    uiLog("error", "no #root element in the document");
    return;
  }
  try {
    createRoot(container).render(
      <StrictMode>
        <App />
      </StrictMode>,
    );
  } catch (exception) {
    uiLog("error", `render threw: ${String(exception)}`);
    return;
  }
  uiLog("boot", "render called");
}

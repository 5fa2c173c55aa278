import { screen } from "@testing-library/react";
import { version as reactVersion } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { boot } from "./boot";
import { installBridge, type MockBridge } from "./test/mockBridge";

function signedOutBridge(extra: Record<string, () => unknown> = {}): MockBridge {
  return installBridge({
    ui_log: () => null,
    restore_session: () => null,
    get_settings: () => {
      throw { kind: "internal", message: "Something went wrong: no APPDATA directory" };
    },
    ...extra,
  });
}

function addRoot(): HTMLElement {
  const root = document.createElement("div");
  root.id = "root";
  document.body.append(root);
  return root;
}

// Lets every pending promise settle and Node's unhandled-rejection check run.
function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

afterEach(() => {
  document.getElementById("root")?.remove();
});

describe("boot", () => {
  it("logs the two boot lines in order and renders the app", async () => {
    const bridge = signedOutBridge();
    addRoot();
    boot();
    expect(bridge.callsOf("ui_log")).toEqual([
      { level: "boot", message: `script running, react ${reactVersion}` },
      { level: "boot", message: "render called" },
    ]);
    expect(reactVersion).toMatch(/^19\./);
    expect(await screen.findByRole("heading", { name: "Sign in" })).toBeInTheDocument();
  });

  it("logs a missing root after the boot line and renders nothing", async () => {
    const bridge = signedOutBridge();
    boot();
    await settle();
    expect(bridge.callsOf("ui_log")).toEqual([
      { level: "boot", message: `script running, react ${reactVersion}` },
      { level: "error", message: "no #root element in the document" },
    ]);
    expect(bridge.callsOf("restore_session")).toEqual([]);
    expect(document.body).toBeEmptyDOMElement();
  });

  it("leaves no unhandled rejection when logging fails, with or without the bridge", async () => {
    const unhandled: unknown[] = [];
    const record = (reason: unknown) => unhandled.push(reason);
    process.on("unhandledRejection", record);
    try {
      const bridge = signedOutBridge({
        ui_log: () => {
          throw "Command ui_log not found";
        },
      });
      boot();
      await settle();
      expect(bridge.callsOf("ui_log")).toHaveLength(2);

      delete window.__HUB_IPC__;
      boot();
      await settle();
      expect(unhandled).toEqual([]);
    } finally {
      process.off("unhandledRejection", record);
    }
  });

  it("reports script errors and unhandled rejections through ui_log", async () => {
    const bridge = signedOutBridge();
    boot();
    window.dispatchEvent(
      new ErrorEvent("error", { message: "Uncaught TypeError: x is undefined", filename: "app.js", lineno: 3, colno: 14 }),
    );
    const rejection = new Event("unhandledrejection") as Event & { reason: unknown };
    rejection.reason = { kind: "internal", message: "hidden" };
    window.dispatchEvent(rejection);
    rejection.reason = new TypeError("y is not a function");
    window.dispatchEvent(rejection);
    expect(bridge.callsOf("ui_log")).toContainEqual({
      level: "error",
      message: "Uncaught TypeError: x is undefined (app.js:3:14)",
    });
    expect(bridge.callsOf("ui_log")).toContainEqual({
      level: "error",
      message: "unhandled rejection: internal: hidden",
    });
    expect(bridge.callsOf("ui_log")).toContainEqual({
      level: "error",
      message: "unhandled rejection: TypeError: y is not a function",
    });
  });
});

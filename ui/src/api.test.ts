import { describe, expect, it } from "vitest";
import { api, normalizeError, onDownloadProgress, uiLog } from "./api";
import { installBridge } from "./test/mockBridge";

describe("api", () => {
  // Which commands and argument names api.ts sends is checked against the native command table
  // by api.contract.test.ts; here, what the page's own code does with them.
  it("hands the arguments over as they were given", async () => {
    const bridge = installBridge({ sign_in: () => "answer" });
    await expect(api.signIn(" a@b.c ", " pw ")).resolves.toBe("answer");
    expect(bridge.calls).toEqual([{ cmd: "sign_in", args: { email: " a@b.c ", password: " pw " } }]);
  });

  it("passes a command's rejection through unchanged", async () => {
    const failure = { kind: "offline", message: "Could not reach ZORVA Works." };
    installBridge({
      list_products: () => {
        throw failure;
      },
    });
    await expect(api.listProducts()).rejects.toBe(failure);
  });

  it("rejects with a script exception when the page runs without the bridge", async () => {
    const rejection = await api.getSettings().then(
      () => "resolved",
      (reason: unknown) => reason,
    );
    expect(rejection).toBeInstanceOf(Error);
    expect(normalizeError(rejection)).toEqual({ kind: "internal", message: "Something went wrong. Please try again." });
  });
});

describe("uiLog", () => {
  it("sends level and message", () => {
    const bridge = installBridge({ ui_log: () => null });
    uiLog("boot", "hello");
    expect(bridge.callsOf("ui_log")).toEqual([{ level: "boot", message: "hello" }]);
  });
});

describe("onDownloadProgress", () => {
  it("hands each payload alone to the handler until unsubscribed", async () => {
    const bridge = installBridge();
    const seen: unknown[] = [];
    const unsubscribe = await onDownloadProgress((payload) => seen.push(payload));
    const listen = bridge.callsOf("plugin:event|listen");
    expect(listen).toEqual([{ event: "download://progress", handler: expect.any(Number) }]);

    const payload = { product_slug: "velmar", received: 262144, total: 1048576, component: "plugin" };
    bridge.emit("download://progress", payload);
    bridge.emit("other://event", { product_slug: "x" });
    expect(seen).toEqual([payload]);

    unsubscribe();
    expect(bridge.callsOf("plugin:event|unlisten")).toEqual([{ event: "download://progress", eventId: 1 }]);
    // An event already on its way when the native side is asked to stop must not get through.
    window.__HUB_IPC__!.runCallback(listen[0].handler as number, { event: "download://progress", id: 1, payload });
    expect(seen).toHaveLength(1);
  });
});

import { describe, expect, it } from "vitest";
import { api, normalizeError, onDownloadProgress, uiLog } from "./api";
import { installBridge } from "./test/mockBridge";

describe("api", () => {
  const cases: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
    ["restoreSession", () => api.restoreSession(), "restore_session", {}],
    ["signIn", () => api.signIn(" a@b.c ", " pw "), "sign_in", { email: " a@b.c ", password: " pw " }],
    ["signOut", () => api.signOut(), "sign_out", {}],
    ["listProducts", () => api.listProducts(), "list_products", {}],
    ["downloadProduct", () => api.downloadProduct("velmar"), "download_product", { productSlug: "velmar" }],
    [
      "downloadFactory",
      () => api.downloadFactory("velmar", true),
      "download_factory",
      { productSlug: "velmar", reuseInstalled: true },
    ],
    [
      "installProduct",
      () => api.installProduct("velmar", "instrument", "ab".repeat(32)),
      "install_product",
      { productSlug: "velmar", productKind: "instrument", sha256: "ab".repeat(32) },
    ],
    ["uninstallProduct", () => api.uninstallProduct("velmar"), "uninstall_product", { productSlug: "velmar" }],
    ["profile", () => api.profile(), "profile", {}],
    ["getSettings", () => api.getSettings(), "get_settings", {}],
    ["setTheme", () => api.setTheme("light"), "set_theme", { theme: "light" }],
    ["chooseLocation", () => api.chooseLocation("plugin"), "choose_location", { location: "plugin" }],
    ["restoreDefaultLocations", () => api.restoreDefaultLocations(), "restore_default_locations", {}],
    ["revealLocation", () => api.revealLocation("content"), "reveal_location", { location: "content" }],
    [
      "updateState",
      () => api.updateState("velmar", null),
      "update_state",
      { productSlug: "velmar", latestVersion: null },
    ],
    ["checkHubUpdate", () => api.checkHubUpdate(), "check_hub_update", {}],
    ["installHubUpdate", () => api.installHubUpdate(), "install_hub_update", {}],
    ["installState", () => api.installState("velmar"), "install_state", { productSlug: "velmar" }],
    ["revealStaged", () => api.revealStaged("cd".repeat(32)), "reveal_staged", { sha256: "cd".repeat(32) }],
    ["openPage", () => api.openPage("reset-password"), "open_page", { page: "reset-password" }],
  ];

  it("lists its methods in command-table order", () => {
    expect(Object.keys(api)).toEqual(cases.map(([method]) => method));
  });

  it.each(cases)("%s sends exactly its argument object", async (_method, call, cmd, args) => {
    const bridge = installBridge({ [cmd]: () => "answer" });
    await expect(call()).resolves.toBe("answer");
    expect(bridge.calls).toEqual([{ cmd, args }]);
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

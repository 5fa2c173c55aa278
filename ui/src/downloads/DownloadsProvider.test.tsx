import { act, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { DOWNLOAD_PROGRESS_EVENT } from "../api";
import { DUNE as dune, installed, stagedDownload as staged, VELMAR as velmar } from "../test/downloads";
import { deferred, installBridge, type Handler, type MockBridge } from "../test/mockBridge";
import { DownloadsProvider, useDownloads } from "./DownloadsProvider";
import type { DownloadProgress, StagedDownload } from "../records.generated";

// The native side answers every install at once unless a test says otherwise.
function downloadsBridge(handlers: Record<string, Handler> = {}): MockBridge {
  return installBridge({ install_product: () => ({}), ...handlers });
}

function renderDownloads(onSessionEnded = vi.fn()) {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <DownloadsProvider onSessionEnded={onSessionEnded}>{children}</DownloadsProvider>
  );
  return { ...renderHook(() => useDownloads(), { wrapper }), onSessionEnded };
}

const install = (productSlug: string, productKind: string, sha256: string) => ({ productSlug, productKind, sha256 });

describe("useDownloads", () => {
  it("throws outside a provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => renderHook(() => useDownloads())).toThrow("useDownloads outside DownloadsProvider");
  });
});

describe("start", () => {
  it("gives one job and one download for two starts in the same instant", async () => {
    const download = deferred<StagedDownload>();
    const bridge = downloadsBridge({ download_product: () => download.promise });
    const { result } = renderDownloads();

    let first!: Promise<void>;
    let second!: Promise<void>;
    act(() => {
      first = result.current.start(dune, true);
      second = result.current.start(dune, true);
    });
    await act(() => second);
    expect(bridge.callsOf("download_product")).toHaveLength(1);
    expect(result.current.jobs).toHaveLength(1);

    download.resolve(staged("dune", "a".repeat(64)));
    await act(() => first);
    expect(result.current.byslug.get("dune")).toMatchObject({ stage: "done", finished: true });
    expect(bridge.callsOf("install_product")).toEqual([install("dune", "expansion", "a".repeat(64))]);
    expect(result.current.installed).toBe(1);
  });

  it("runs a velmar job through every stage with progress events, library first", async () => {
    const plugin = deferred<StagedDownload>();
    const factory = deferred<unknown>();
    const factoryInstall = deferred<unknown>();
    const bridge = downloadsBridge({
      download_product: () => plugin.promise,
      download_factory: () => factory.promise,
      install_product: (args) => (args.productSlug === "velmar_factory" ? factoryInstall.promise : {}),
    });
    const { result } = renderDownloads();
    await waitFor(() => expect(bridge.listenerCount(DOWNLOAD_PROGRESS_EVENT)).toBe(1));
    const emit = (payload: DownloadProgress) => act(() => bridge.emit(DOWNLOAD_PROGRESS_EVENT, payload));
    const job = () => result.current.byslug.get("velmar");

    let run!: Promise<void>;
    act(() => {
      run = result.current.start(velmar, true);
    });
    expect(job()).toMatchObject({ stage: "downloading", component: "plugin", received: 0, total: 0 });
    emit({ product_slug: "velmar", received: 300, total: 1000, component: "plugin" });
    expect(job()).toMatchObject({ stage: "downloading", received: 300, total: 1000 });
    emit({ product_slug: "velmar", received: 1000, total: 1000, component: "plugin" });
    expect(job()).toMatchObject({ stage: "verifying", component: "plugin" });

    await act(async () => plugin.resolve(staged("velmar", "a".repeat(64))));
    await waitFor(() => expect(job()).toMatchObject({ stage: "downloading", component: "factory_library", received: 0, total: 0 }));
    expect(bridge.callsOf("download_factory")).toEqual([{ productSlug: "velmar", reuseInstalled: true }]);
    // A late event of the product's own download must not move the factory download.
    emit({ product_slug: "velmar", received: 1000, total: 1000, component: "plugin" });
    expect(job()).toMatchObject({ stage: "downloading", received: 0, total: 0 });
    emit({ product_slug: "velmar", received: 5000, total: 5000, component: "factory_library" });
    expect(job()).toMatchObject({ stage: "verifying", component: "factory_library" });

    await act(async () => factory.resolve({ status: "staged", installer: staged("velmar_factory", "b".repeat(64)) }));
    await waitFor(() => expect(job()).toMatchObject({ stage: "installing", component: "factory_library" }));
    expect(bridge.callsOf("install_product")).toEqual([install("velmar_factory", "sample_library", "b".repeat(64))]);

    await act(async () => factoryInstall.resolve(installed("velmar_factory")));
    await act(() => run);
    expect(bridge.callsOf("install_product")).toEqual([
      install("velmar_factory", "sample_library", "b".repeat(64)),
      install("velmar", "instrument", "a".repeat(64)),
    ]);
    expect(job()).toMatchObject({ stage: "done", finished: true });
    expect(result.current.installed).toBe(2);
  });

  it("marks a failed job and replaces it, in its place, when started again", async () => {
    const bridge = downloadsBridge({
      download_product: (args) => staged(args.productSlug as string, "a".repeat(64)),
      install_product: () => {
        throw { kind: "untrusted", message: "Not signed by ZORVA Works." };
      },
    });
    const { result } = renderDownloads();
    await act(() => result.current.start(dune, true));
    await act(() => result.current.start(velmar, false).catch(() => undefined));
    expect(result.current.byslug.get("dune")).toEqual({
      slug: "dune",
      name: "Dune",
      stage: "failed",
      component: "plugin",
      received: 0,
      total: 0,
      finished: true,
      error: { kind: "untrusted", message: "Not signed by ZORVA Works." },
    });

    bridge.handlers.download_product = () => new Promise(() => undefined);
    act(() => void result.current.start(dune, true));
    expect(result.current.jobs.map((j) => [j.slug, j.stage])).toEqual([
      ["dune", "downloading"],
      ["velmar", "failed"],
    ]);
    expect(result.current.byslug.get("dune")?.error).toBeUndefined();
  });

  it("a framework refusal as text fails the job under kind internal", async () => {
    // No handler: the stand-in refuses the way the native side refuses an unknown command.
    downloadsBridge();
    const { result } = renderDownloads();
    await act(() => result.current.start(dune, true));
    expect(result.current.byslug.get("dune")?.error).toEqual({ kind: "internal", message: "Command download_product not found" });
  });

  it("a session end leaves no failed record and frees the slug", async () => {
    const bridge = downloadsBridge({
      download_product: () => {
        throw { kind: "session_expired", message: "Your session has ended. Please sign in again." };
      },
    });
    const { result, onSessionEnded } = renderDownloads();
    await act(() => result.current.start(dune, true));
    expect(onSessionEnded).toHaveBeenCalledTimes(1);
    expect(result.current.byslug.get("dune")).toMatchObject({ stage: "downloading", finished: false });
    expect(result.current.jobs.some((j) => j.stage === "failed")).toBe(false);

    bridge.handlers.download_product = () => new Promise(() => undefined);
    act(() => void result.current.start(dune, true));
    expect(bridge.callsOf("download_product")).toHaveLength(2);
  });
});

describe("clearFinished", () => {
  it("removes done and failed jobs and keeps the running one", async () => {
    const keys = { product_slug: "keys", product_name: "Keys", kind: "instrument" };
    downloadsBridge({
      download_product: (args) => {
        if (args.productSlug === "keys") return new Promise(() => undefined);
        if (args.productSlug === "velmar") throw { kind: "server", message: "busy" };
        return staged(args.productSlug as string, "c".repeat(64));
      },
    });
    const { result } = renderDownloads();
    await act(() => result.current.start(dune, true));
    await act(() => result.current.start(velmar, true));
    act(() => void result.current.start(keys, true));
    expect(result.current.jobs.map((j) => j.stage)).toEqual(["done", "failed", "downloading"]);

    act(() => result.current.clearFinished());
    expect(result.current.jobs.map((j) => j.slug)).toEqual(["keys"]);
  });
});

describe("progress subscription", () => {
  it("ends when the provider goes", async () => {
    const bridge = downloadsBridge();
    const { unmount } = renderDownloads();
    await waitFor(() => expect(bridge.listenerCount(DOWNLOAD_PROGRESS_EVENT)).toBe(1));
    unmount();
    await waitFor(() => expect(bridge.listenerCount(DOWNLOAD_PROGRESS_EVENT)).toBe(0));
    expect(bridge.callsOf("plugin:event|unlisten")).toEqual([{ event: DOWNLOAD_PROGRESS_EVENT, eventId: 1 }]);
  });
});

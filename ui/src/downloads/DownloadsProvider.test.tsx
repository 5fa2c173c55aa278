import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DownloadsProvider, useDownloads } from "./DownloadsProvider";
import type { DownloadProgress, Installed, StagedDownload } from "../records.generated";

const bridge = vi.hoisted(() => ({
  progressHandler: null as null | ((payload: DownloadProgress) => void),
  unsubscribe: (() => undefined) as () => void,
}));

vi.mock("../api", async () => {
  const errors = await vi.importActual<typeof import("../errors")>("../errors");
  return {
    normalizeError: errors.normalizeError,
    api: { downloadProduct: vi.fn(), downloadFactory: vi.fn(), installProduct: vi.fn() },
    onDownloadProgress: vi.fn((handler: (payload: DownloadProgress) => void) => {
      bridge.progressHandler = handler;
      return Promise.resolve(() => bridge.unsubscribe());
    }),
  };
});

const { api } = await import("../api");
const downloadProduct = vi.mocked(api.downloadProduct);
const downloadFactory = vi.mocked(api.downloadFactory);
const installProduct = vi.mocked(api.installProduct);

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function staged(slug: string, sha256: string): StagedDownload {
  return { product_slug: slug, version: "1", file_name: "f.zip", sha256, byte_size: 1, path: "/p", team_id: "t", origin: "o" };
}

// What install_product answers; the provider does not read it.
function installed(slug: string): Installed {
  return { product_slug: slug, kind: "plugin", bundles: [], files: [], version: "1", path: "/p" };
}

const velmar = { product_slug: "velmar", product_name: "Velmar", kind: "instrument" };
const dune = { product_slug: "dune", product_name: "Dune", kind: "expansion" };

function renderDownloads(onSessionEnded = vi.fn()) {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <DownloadsProvider onSessionEnded={onSessionEnded}>{children}</DownloadsProvider>
  );
  return { ...renderHook(() => useDownloads(), { wrapper }), onSessionEnded };
}

beforeEach(() => {
  bridge.progressHandler = null;
  bridge.unsubscribe = vi.fn();
  downloadProduct.mockReset();
  downloadFactory.mockReset();
  installProduct.mockReset();
});

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe("useDownloads", () => {
  it("throws outside a provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => renderHook(() => useDownloads())).toThrow("useDownloads outside DownloadsProvider");
  });
});

describe("start", () => {
  it("gives one job and one download for two starts in the same instant", async () => {
    const download = deferred<StagedDownload>();
    downloadProduct.mockReturnValue(download.promise);
    installProduct.mockImplementation(async (slug) => installed(slug));
    const { result } = renderDownloads();

    let first!: Promise<void>;
    let second!: Promise<void>;
    act(() => {
      first = result.current.start(dune, true);
      second = result.current.start(dune, true);
    });
    await act(() => second);
    expect(downloadProduct).toHaveBeenCalledTimes(1);
    expect(result.current.jobs).toHaveLength(1);

    download.resolve(staged("dune", "a".repeat(64)));
    await act(() => first);
    expect(result.current.byslug.get("dune")).toMatchObject({ stage: "done", finished: true });
    expect(installProduct).toHaveBeenCalledExactlyOnceWith("dune", "expansion", "a".repeat(64));
    expect(result.current.installed).toBe(1);
  });

  it("runs a velmar job through every stage with progress events, library first", async () => {
    const plugin = deferred<StagedDownload>();
    const factory = deferred<unknown>();
    const factoryInstall = deferred<Installed>();
    downloadProduct.mockReturnValue(plugin.promise);
    downloadFactory.mockReturnValue(factory.promise as never);
    installProduct.mockImplementation((slug) =>
      slug === "velmar_factory" ? factoryInstall.promise : Promise.resolve(installed(slug)),
    );
    const { result } = renderDownloads();
    await waitFor(() => expect(bridge.progressHandler).not.toBeNull());
    const emit = (payload: DownloadProgress) => act(() => bridge.progressHandler!(payload));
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
    expect(job()).toMatchObject({ stage: "downloading", component: "factory_library", received: 0, total: 0 });
    expect(downloadFactory).toHaveBeenCalledExactlyOnceWith("velmar", true);
    // A late event of the product's own download must not move the factory download.
    emit({ product_slug: "velmar", received: 1000, total: 1000, component: "plugin" });
    expect(job()).toMatchObject({ stage: "downloading", received: 0, total: 0 });
    emit({ product_slug: "velmar", received: 5000, total: 5000, component: "factory_library" });
    expect(job()).toMatchObject({ stage: "verifying", component: "factory_library" });

    await act(async () => factory.resolve({ status: "staged", installer: staged("velmar_factory", "b".repeat(64)) }));
    expect(job()).toMatchObject({ stage: "installing", component: "factory_library" });
    expect(installProduct).toHaveBeenCalledExactlyOnceWith("velmar_factory", "sample_library", "b".repeat(64));

    await act(async () => factoryInstall.resolve(installed("velmar_factory")));
    await act(() => run);
    expect(installProduct.mock.calls.map((call) => call[0])).toEqual(["velmar_factory", "velmar"]);
    expect(installProduct).toHaveBeenLastCalledWith("velmar", "instrument", "a".repeat(64));
    expect(job()).toMatchObject({ stage: "done", finished: true });
    expect(result.current.installed).toBe(2);
  });

  it("marks a failed job and replaces it, in its place, when started again", async () => {
    downloadProduct.mockResolvedValue(staged("dune", "a".repeat(64)));
    installProduct.mockRejectedValueOnce({ kind: "untrusted", message: "Not signed by ZORVA Works." });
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

    const again = deferred<StagedDownload>();
    downloadProduct.mockReturnValue(again.promise);
    act(() => void result.current.start(dune, true));
    expect(result.current.jobs.map((j) => [j.slug, j.stage])).toEqual([
      ["dune", "downloading"],
      ["velmar", "failed"],
    ]);
    expect(result.current.byslug.get("dune")?.error).toBeUndefined();
  });

  it("a framework refusal as text fails the job under kind internal", async () => {
    downloadProduct.mockRejectedValue("Command download_product not found");
    const { result } = renderDownloads();
    await act(() => result.current.start(dune, true));
    expect(result.current.byslug.get("dune")?.error).toEqual({ kind: "internal", message: "Command download_product not found" });
  });

  it("a session end leaves no failed record and frees the slug", async () => {
    downloadProduct.mockRejectedValueOnce({ kind: "session_expired", message: "Your session has ended. Please sign in again." });
    const { result, onSessionEnded } = renderDownloads();
    await act(() => result.current.start(dune, true));
    expect(onSessionEnded).toHaveBeenCalledTimes(1);
    expect(result.current.byslug.get("dune")).toMatchObject({ stage: "downloading", finished: false });
    expect(result.current.jobs.some((j) => j.stage === "failed")).toBe(false);

    downloadProduct.mockReturnValue(new Promise(() => undefined));
    act(() => void result.current.start(dune, true));
    expect(downloadProduct).toHaveBeenCalledTimes(2);
  });
});

describe("clearFinished", () => {
  it("removes done and failed jobs and keeps the running one", async () => {
    const keys = { product_slug: "keys", product_name: "Keys", kind: "instrument" };
    downloadProduct.mockImplementation(async (slug) => {
      if (slug === "keys") return new Promise(() => undefined);
      if (slug === "velmar") throw { kind: "server", message: "busy" };
      return staged(slug, "c".repeat(64));
    });
    installProduct.mockImplementation(async (slug) => installed(slug));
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
    const { unmount } = renderDownloads();
    await waitFor(() => expect(bridge.progressHandler).not.toBeNull());
    unmount();
    await waitFor(() => expect(bridge.unsubscribe).toHaveBeenCalledTimes(1));
  });
});

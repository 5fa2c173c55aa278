import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { DownloadsProvider } from "../downloads/DownloadsProvider";
import { ProductsView } from "./ProductsView";
import type { InstallState, Installed, Product, ProductUpdateState, StagedDownload } from "../records.generated";

vi.mock("../api", async () => {
  const errors = await vi.importActual<typeof import("../errors")>("../errors");
  return {
    normalizeError: errors.normalizeError,
    api: {
      listProducts: vi.fn(),
      installState: vi.fn(),
      updateState: vi.fn(),
      uninstallProduct: vi.fn(),
      downloadProduct: vi.fn(),
      downloadFactory: vi.fn(),
      installProduct: vi.fn(),
    },
    onDownloadProgress: vi.fn(() => Promise.resolve(() => undefined)),
  };
});

const { api } = await import("../api");
const mocked = {
  listProducts: vi.mocked(api.listProducts),
  installState: vi.mocked(api.installState),
  updateState: vi.mocked(api.updateState),
  uninstallProduct: vi.mocked(api.uninstallProduct),
  downloadProduct: vi.mocked(api.downloadProduct),
  installProduct: vi.mocked(api.installProduct),
};

// jsdom has no modal dialogs; these stand in for the browser's.
beforeAll(() => {
  HTMLDialogElement.prototype.showModal = function showModal(this: HTMLDialogElement) {
    this.setAttribute("open", "");
  };
  HTMLDialogElement.prototype.close = function close(this: HTMLDialogElement) {
    this.removeAttribute("open");
    this.dispatchEvent(new Event("close"));
  };
});

function product(fields: Partial<Product> = {}): Product {
  return {
    product_slug: "dune",
    product_name: "Dune Keys",
    kind: "instrument",
    latest_version: "1.2.0",
    latest_released_at: null,
    release_notes_md: "## 1.2.0\n  - faster",
    latest_download_sizes: {},
    download_size: 52_400_000,
    ...fields,
  };
}

function installed(slug: string, version: string, fields: Partial<Installed> = {}): Installed {
  return { product_slug: slug, kind: "plugin", bundles: [], files: [], version, path: `/vst3/${slug}`, ...fields };
}

function state(slug: string, record: Installed | null, fields: Partial<InstallState> = {}): InstallState {
  return { product_slug: slug, installed: record, system_wide_copies: [], factory: null, ...fields };
}

function update(slug: string, status: ProductUpdateState["status"], latest: string | null = "1.2.0"): ProductUpdateState {
  return { product_slug: slug, installed_version: null, latest_version: latest, status };
}

function showLibrary(products: Product[] | Promise<Product[]>, onSessionEnded = vi.fn()) {
  mocked.listProducts.mockReturnValue(Promise.resolve(products));
  render(
    <DownloadsProvider onSessionEnded={onSessionEnded}>
      <ProductsView onSessionEnded={onSessionEnded} />
    </DownloadsProvider>,
  );
  return onSessionEnded;
}

function card(name: string): HTMLElement {
  return screen.getByRole("heading", { name }).closest("li") as HTMLElement;
}

afterEach(cleanup);

beforeEach(() => {
  for (const fn of Object.values(mocked)) fn.mockReset();
  mocked.installState.mockImplementation(async (slug) => state(slug, null));
  mocked.updateState.mockImplementation(async (slug) => update(slug, "not_installed"));
});

describe("loading the list", () => {
  it("shows Loading… and then the cards in the order given", async () => {
    showLibrary([product({ product_slug: "b_one", product_name: "Beta" }), product({ product_slug: "a_two", product_name: "Alpha" })]);
    expect(screen.getByText("Loading…")).toHaveProperty("className", "label");
    await screen.findByRole("heading", { name: "My Products" });
    expect(screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent)).toEqual(["Beta", "Alpha"]);
  });

  it("shows only the message of a failure", async () => {
    const ended = showLibrary(Promise.reject({ kind: "server", message: "Could not read the product list from the server." }));
    const notice = await screen.findByRole("alert");
    expect(notice.textContent).toBe("Could not read the product list from the server.");
    expect(notice.className).toBe("notice notice-error");
    expect(screen.queryByRole("heading")).toBeNull();
    expect(ended).not.toHaveBeenCalled();
  });

  it("goes back to sign-in on an ended session without a notice", async () => {
    const ended = showLibrary(Promise.reject({ kind: "session_expired", message: "Your session has ended. Please sign in again." }));
    await waitFor(() => expect(ended).toHaveBeenCalledTimes(1));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("explains an empty library", async () => {
    showLibrary([]);
    expect(await screen.findByText("Nothing here yet.")).toHaveProperty("className", "card-title");
  });
});

describe("a card", () => {
  it.each<[string, Partial<Product>, Installed | null, ProductUpdateState["status"], string | null, boolean]>([
    ["not installed", {}, null, "not_installed", "Install", false],
    ["installed and current", {}, installed("dune", "1.2.0"), "up_to_date", "Reinstall", false],
    ["installed and behind", { latest_version: "2.0.0" }, installed("dune", "1.0.0"), "update_available", "Update to 2.0.0", false],
    ["without a release", { latest_version: null }, null, "not_installed", "Install", true],
    ["of a kind that is not installed", { kind: "bundle_offer" }, null, "not_installed", null, false],
  ])("%s", async (_name, fields, record, status, label, disabled) => {
    const p = product(fields);
    mocked.installState.mockResolvedValue(state("dune", record));
    mocked.updateState.mockResolvedValue(update("dune", status, p.latest_version));
    showLibrary([p]);
    await screen.findByRole("heading", { name: "Dune Keys" });
    await waitFor(() => expect(mocked.updateState).toHaveBeenCalledWith("dune", p.latest_version));
    const actions = card("Dune Keys").querySelector(".card-actions") as HTMLElement;
    if (label === null) {
      await waitFor(() => expect(mocked.updateState).toHaveBeenCalled());
      expect(actions.querySelector(".primary")).toBeNull();
    } else {
      const button = await within(actions).findByRole("button", { name: `${label} Dune Keys` });
      expect((button as HTMLButtonElement).disabled).toBe(disabled);
    }
  });

  it("shows the installed version, else the latest, else 1.0.0, and the size or a blank line", async () => {
    mocked.installState.mockImplementation(async (slug) => state(slug, slug === "one" ? installed("one", "0.9.1") : null));
    showLibrary([
      product({ product_slug: "one", product_name: "One" }),
      product({ product_slug: "two", product_name: "Two", download_size: 1_234_567_890 }),
      product({ product_slug: "three", product_name: "Three", latest_version: null, download_size: null }),
    ]);
    await screen.findByRole("heading", { name: "One" });
    await waitFor(() => expect(card("One").querySelector(".cover-title .label")?.textContent).toBe("v0.9.1"));
    expect(card("Two").querySelector(".cover-title .label")?.textContent).toBe("v1.2.0");
    expect(card("Three").querySelector(".cover-title .label")?.textContent).toBe("v1.0.0");
    expect(card("One").querySelector(".card-size")?.textContent).toBe("52.4 MB");
    expect(card("Two").querySelector(".card-size")?.textContent).toBe("1.23 GB");
    expect(card("Three").querySelector(".card-size")?.textContent).toBe("\u00a0");
  });

  it("keeps its earlier state when a refresh fails and skips update_state after a failed install_state", async () => {
    mocked.installState.mockRejectedValue({ kind: "internal", message: "no" });
    showLibrary([product()]);
    await screen.findByRole("button", { name: "Install Dune Keys" });
    await waitFor(() => expect(mocked.installState).toHaveBeenCalled());
    expect(mocked.updateState).not.toHaveBeenCalled();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("refreshes every card after a successful install, and only its own after an uninstall", async () => {
    mocked.installState.mockImplementation(async (slug) => state(slug, installed(slug, "1.2.0")));
    mocked.downloadProduct.mockImplementation(async (slug) => ({ sha256: "a".repeat(64), product_slug: slug }) as StagedDownload);
    mocked.installProduct.mockImplementation(async (slug) => installed(slug, "1.2.0"));
    mocked.uninstallProduct.mockResolvedValue(null);
    showLibrary([product({ product_slug: "one", product_name: "One" }), product({ product_slug: "two", product_name: "Two" })]);
    const reinstall = await within(await waitFor(() => card("One"))).findByRole("button", { name: "Reinstall One" });
    await waitFor(() => expect(mocked.updateState).toHaveBeenCalledTimes(2));
    const calls = (slug: string) => mocked.installState.mock.calls.filter(([s]) => s === slug).length;
    const before = { one: calls("one"), two: calls("two") };

    fireEvent.click(reinstall);
    await waitFor(() => expect(calls("two")).toBe(before.two + 1));
    expect(calls("one")).toBe(before.one + 1);

    fireEvent.click(within(card("Two")).getByRole("button", { name: "Uninstall Two" }));
    await waitFor(() => expect(calls("two")).toBe(before.two + 2));
    expect(calls("one")).toBe(before.one + 1);
  });

  it("opens the details with the message of a failed uninstall and asks for attention", async () => {
    mocked.installState.mockResolvedValue(state("dune", installed("dune", "1.2.0")));
    mocked.uninstallProduct.mockRejectedValueOnce({ kind: "internal", message: "Something went wrong: locked." });
    showLibrary([product()]);
    const uninstall = await screen.findByRole("button", { name: "Uninstall Dune Keys" });
    const dialog = card("Dune Keys").querySelector("dialog.installation-dialog") as HTMLDialogElement;
    const heading = dialog.querySelector("h2") as HTMLElement;
    expect(dialog.getAttribute("aria-labelledby")).toBe(heading.id);
    expect(heading.textContent).toBe("Dune Keys · Installation details");
    expect(dialog.hasAttribute("open")).toBe(false);

    fireEvent.click(uninstall);
    await waitFor(() => expect(dialog.hasAttribute("open")).toBe(true));
    expect(within(dialog).getByRole("alert").textContent).toBe("Something went wrong: locked.");
    const summary = card("Dune Keys").querySelector("summary") as HTMLElement;
    expect(summary.getAttribute("aria-label")).toBe("More actions for Dune Keys — attention needed");
    expect(summary.querySelector(".menu-attention")).not.toBeNull();
    expect(screen.getByRole("button", { name: "Installation details · Attention Dune Keys" })).toBeTruthy();

    fireEvent.click(within(dialog).getByRole("button", { name: "Close" }));
    expect(dialog.hasAttribute("open")).toBe(false);
    expect(summary.getAttribute("aria-label")).toBe("More actions for Dune Keys — attention needed");

    mocked.uninstallProduct.mockReturnValue(new Promise(() => undefined));
    fireEvent.click(screen.getByRole("button", { name: "Uninstall Dune Keys" }));
    await waitFor(() => expect(summary.getAttribute("aria-label")).toBe("More actions for Dune Keys"));
    expect((screen.getByRole("button", { name: "Uninstall Dune Keys" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("returns to sign-in when an uninstall finds the session ended", async () => {
    mocked.installState.mockResolvedValue(state("dune", installed("dune", "1.2.0")));
    mocked.uninstallProduct.mockRejectedValue({ kind: "session_expired", message: "Your session has ended. Please sign in again." });
    const ended = showLibrary([product()]);
    fireEvent.click(await screen.findByRole("button", { name: "Uninstall Dune Keys" }));
    await waitFor(() => expect(ended).toHaveBeenCalledTimes(1));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("lists bundles, the factory library and machine-wide copies in the details", async () => {
    const record = installed("velmar", "3.0.0", {
      bundles: [
        { name: "Velmar.vst3", id: "CN=ZORVA", path: "/vst3/Velmar.vst3", format: "vst3" },
        { name: "Velmar.component", id: "CN=ZORVA", path: "/au/Velmar.component", format: "au" },
      ],
    });
    mocked.installState.mockResolvedValue(
      state("velmar", record, {
        system_wide_copies: ["/usr/lib/vst3/Velmar.vst3", "/opt/vst3/Velmar.vst3"],
        factory: installed("velmar_factory", "1.0.0", { kind: "content", path: "/content/velmar_factory" }),
      }),
    );
    showLibrary([product({ product_slug: "velmar", product_name: "Velmar", release_notes_md: null })]);
    await screen.findByRole("heading", { name: "Velmar" });
    const dialog = card("Velmar").querySelector("dialog.installation-dialog") as HTMLDialogElement;
    await waitFor(() => expect(within(dialog).getByText("Installed version: 3.0.0")).toBeTruthy());
    expect([...dialog.querySelectorAll(".installed-where li")].map((li) => li.textContent)).toEqual([
      "VST3/vst3/Velmar.vst3",
      "AU/au/Velmar.component",
    ]);
    expect(within(dialog).getAllByRole("status", { hidden: true }).map((s) => s.textContent)).toEqual([
      "Factory library: /content/velmar_factory",
      "There is also a machine-wide copy your DAW will show alongside this one: /usr/lib/vst3/Velmar.vst3, /opt/vst3/Velmar.vst3. The Hub did not put it there and will not remove it.",
    ]);
    expect((screen.getByRole("button", { name: "Release notes Velmar" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("shows the notes as typed and names the missing factory library", async () => {
    showLibrary([product({ product_slug: "velmar", product_name: "Velmar" })]);
    fireEvent.click(await screen.findByRole("button", { name: "Release notes Velmar" }));
    const notes = screen.getByRole("dialog", { name: "Velmar v1.2.0" });
    expect(notes.querySelector(".notes-body")?.textContent).toBe("## 1.2.0\n  - faster");
    await act(async () => undefined);
    expect(screen.getByText("Factory library missing or incomplete. Install/Reinstall includes it.")).toBeTruthy();
  });
});

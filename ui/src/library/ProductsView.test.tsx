import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { DownloadsProvider } from "../downloads/DownloadsProvider";
import { stagedDownload } from "../test/downloads";
import { deferred, installBridge, type Handler, type MockBridge } from "../test/mockBridge";
import { ProductsView } from "./ProductsView";
import type { InstallState, Installed, Product, ProductUpdateState } from "../records.generated";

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

const slugOf = (args: Record<string, unknown>) => args.productSlug as string;

// The library over the bridge stand-in: `products` listed, nothing installed unless `handlers`
// say otherwise.
function showLibrary(products: Product[] | Promise<Product[]>, handlers: Record<string, Handler> = {}) {
  const ended = vi.fn();
  const bridge = installBridge({
    list_products: () => products,
    install_state: (args) => state(slugOf(args), null),
    update_state: (args) => update(slugOf(args), "not_installed"),
    ...handlers,
  });
  render(
    <DownloadsProvider onSessionEnded={ended}>
      <ProductsView onSessionEnded={ended} />
    </DownloadsProvider>,
  );
  return { bridge, ended };
}

// How often install_state was asked for each slug.
function stateCalls(bridge: MockBridge, slug: string): number {
  return bridge.callsOf("install_state").filter((args) => args.productSlug === slug).length;
}

function card(name: string): HTMLElement {
  return screen.getByRole("heading", { name }).closest("li") as HTMLElement;
}


describe("loading the list", () => {
  it("shows Loading… and then the cards in the order given", async () => {
    showLibrary([product({ product_slug: "b_one", product_name: "Beta" }), product({ product_slug: "a_two", product_name: "Alpha" })]);
    expect(screen.getByText("Loading…")).toHaveProperty("className", "label");
    await screen.findByRole("heading", { name: "My Products" });
    expect(screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent)).toEqual(["Beta", "Alpha"]);
  });

  it("shows only the message of a failure", async () => {
    const { ended } = showLibrary(Promise.reject({ kind: "server", message: "Could not read the product list from the server." }));
    const notice = await screen.findByRole("alert");
    expect(notice.textContent).toBe("Could not read the product list from the server.");
    expect(notice.className).toBe("notice notice-error");
    expect(screen.queryByRole("heading")).toBeNull();
    expect(ended).not.toHaveBeenCalled();
  });

  it("goes back to sign-in on an ended session without a notice", async () => {
    const { ended } = showLibrary(Promise.reject({ kind: "session_expired", message: "Your session has ended. Please sign in again." }));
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
    const { bridge } = showLibrary([p], {
      install_state: () => state("dune", record),
      update_state: () => update("dune", status, p.latest_version),
    });
    await screen.findByRole("heading", { name: "Dune Keys" });
    await waitFor(() => expect(bridge.callsOf("update_state")).toContainEqual({ productSlug: "dune", latestVersion: p.latest_version }));
    const actions = card("Dune Keys").querySelector(".card-actions") as HTMLElement;
    if (label === null) {
      expect(actions.querySelector(".primary")).toBeNull();
    } else {
      const button = await within(actions).findByRole("button", { name: `${label} Dune Keys` });
      expect((button as HTMLButtonElement).disabled).toBe(disabled);
    }
  });

  it("shows the installed version, else the latest, else 1.0.0, and the size or a blank line", async () => {
    showLibrary(
      [
        product({ product_slug: "one", product_name: "One" }),
        product({ product_slug: "two", product_name: "Two", download_size: 1_234_567_890 }),
        product({ product_slug: "three", product_name: "Three", latest_version: null, download_size: null }),
      ],
      { install_state: (args) => state(slugOf(args), slugOf(args) === "one" ? installed("one", "0.9.1") : null) },
    );
    await screen.findByRole("heading", { name: "One" });
    await waitFor(() => expect(card("One").querySelector(".cover-title .label")?.textContent).toBe("v0.9.1"));
    expect(card("Two").querySelector(".cover-title .label")?.textContent).toBe("v1.2.0");
    expect(card("Three").querySelector(".cover-title .label")?.textContent).toBe("v1.0.0");
    expect(card("One").querySelector(".card-size")?.textContent).toBe("52.4 MB");
    expect(card("Two").querySelector(".card-size")?.textContent).toBe("1.23 GB");
    expect(card("Three").querySelector(".card-size")?.textContent).toBe("\u00a0");
  });

  it("keeps its earlier state when a refresh fails and skips update_state after a failed install_state", async () => {
    const { bridge } = showLibrary([product()], {
      install_state: () => {
        throw { kind: "internal", message: "no" };
      },
    });
    await screen.findByRole("button", { name: "Install Dune Keys" });
    await waitFor(() => expect(bridge.callsOf("install_state")).not.toEqual([]));
    expect(bridge.callsOf("update_state")).toEqual([]);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("refreshes every card after a successful install, and only its own after an uninstall", async () => {
    const { bridge } = showLibrary(
      [product({ product_slug: "one", product_name: "One" }), product({ product_slug: "two", product_name: "Two" })],
      {
        install_state: (args) => state(slugOf(args), installed(slugOf(args), "1.2.0")),
        download_product: (args) => stagedDownload(slugOf(args), "a".repeat(64)),
        install_product: () => ({}),
        uninstall_product: () => null,
      },
    );
    const reinstall = await within(await waitFor(() => card("One"))).findByRole("button", { name: "Reinstall One" });
    await waitFor(() => expect(bridge.callsOf("update_state")).toHaveLength(2));
    const calls = (slug: string) => stateCalls(bridge, slug);
    const before = { one: calls("one"), two: calls("two") };

    fireEvent.click(reinstall);
    await waitFor(() => expect(calls("two")).toBe(before.two + 1));
    expect(calls("one")).toBe(before.one + 1);

    fireEvent.click(within(card("Two")).getByRole("button", { name: "Uninstall Two" }));
    await waitFor(() => expect(calls("two")).toBe(before.two + 2));
    expect(calls("one")).toBe(before.one + 1);
  });

  it("opens the details with the message of a failed uninstall and asks for attention", async () => {
    const { bridge } = showLibrary([product()], {
      install_state: () => state("dune", installed("dune", "1.2.0")),
      uninstall_product: () => {
        throw { kind: "internal", message: "Something went wrong: locked." };
      },
    });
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

    bridge.handlers.uninstall_product = () => new Promise(() => undefined);
    fireEvent.click(screen.getByRole("button", { name: "Uninstall Dune Keys" }));
    await waitFor(() => expect(summary.getAttribute("aria-label")).toBe("More actions for Dune Keys"));
    expect((screen.getByRole("button", { name: "Uninstall Dune Keys" }) as HTMLButtonElement).disabled).toBe(true);
  });

  // Each outcome is an element inserted into the card's region (what WebKitGTK tells a screen
  // reader), never its text changed in place: a job done, a second job of the product failed, an
  // uninstall (after which the finished install's "done" would otherwise stay the card's words).
  it("tells each outcome as a paragraph inserted into its live region", async () => {
    const refusal = "The package is not signed by ZORVA Works.";
    const { bridge } = showLibrary([product()], {
      install_state: () => state("dune", installed("dune", "1.2.0")),
      download_product: () => stagedDownload("dune", "a".repeat(64)),
      install_product: () => ({}),
      uninstall_product: () => null,
    });
    const region = (await waitFor(() => card("Dune Keys"))).querySelector('[aria-live="polite"]') as HTMLElement;
    const inserted: string[] = [];
    let changedInPlace = 0;
    new MutationObserver((records) => {
      for (const record of records) {
        if (record.type === "characterData") changedInPlace += 1;
        for (const node of record.addedNodes) {
          if (node instanceof HTMLParagraphElement) inserted.push(node.textContent ?? "");
          else if (record.target !== region || node.nodeType === Node.TEXT_NODE) changedInPlace += 1;
        }
      }
    }).observe(region, { childList: true, subtree: true, characterData: true });

    fireEvent.click(await screen.findByRole("button", { name: "Reinstall Dune Keys" }));
    await waitFor(() => expect(inserted.at(-1)).toBe("Dune Keys: done"));
    bridge.handlers.install_product = () => {
      throw { kind: "untrusted", message: refusal };
    };
    fireEvent.click(await screen.findByRole("button", { name: "Reinstall Dune Keys" }));
    await waitFor(() => expect(inserted.at(-1)).toBe(`Dune Keys: failed. ${refusal}`));
    fireEvent.click(screen.getByRole("button", { name: "Uninstall Dune Keys" }));
    await waitFor(() => expect(inserted.at(-1)).toBe("Dune Keys: uninstalled"));

    expect(inserted.filter((text) => !/: (downloading|verifying|installing)/.test(text))).toEqual([
      "Dune Keys: done",
      `Dune Keys: failed. ${refusal}`,
      "Dune Keys: uninstalled",
    ]);
    expect(changedInPlace).toBe(0);
    expect(region.textContent).toBe("Dune Keys: uninstalled");
  });

  it("returns to sign-in when an uninstall finds the session ended", async () => {
    const { ended } = showLibrary([product()], {
      install_state: () => state("dune", installed("dune", "1.2.0")),
      uninstall_product: () => {
        throw { kind: "session_expired", message: "Your session has ended. Please sign in again." };
      },
    });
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
    const velmarState = state("velmar", record, {
      system_wide_copies: ["/usr/lib/vst3/Velmar.vst3", "/opt/vst3/Velmar.vst3"],
      factory: installed("velmar_factory", "1.0.0", { kind: "content", path: "/content/velmar_factory" }),
    });
    showLibrary([product({ product_slug: "velmar", product_name: "Velmar", release_notes_md: null })], {
      install_state: () => velmarState,
    });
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

describe("a damaged install record", () => {
  const KEPT =
    "Something went wrong: The record of what is installed could not be read (expected ',' or ']' at line 9, column 3)." +
    " The old file has been kept at /home/u/.local/share/app.zorvaworks.hub/installed.json.unreadable" +
    " — nothing on disk was changed, and installing again will rebuild it.";
  const damaged = () => {
    throw { kind: "internal", message: KEPT };
  };
  const notice = () => screen.queryByRole("alert");

  it("is said until the reinstall it asks for has rebuilt the record", async () => {
    const onDisk = new Map<string, Installed>();
    let refusedOnce = false;
    const { bridge } = showLibrary(
      [product(), product({ product_slug: "other", product_name: "Other" })],
      {
        install_state: (args) => {
          if (slugOf(args) === "dune" && !refusedOnce) {
            refusedOnce = true;
            damaged();
          }
          return state(slugOf(args), onDisk.get(slugOf(args)) ?? null);
        },
        download_product: (args) => stagedDownload(slugOf(args), "a".repeat(64)),
        install_product: (args) => {
          onDisk.set(slugOf(args), installed(slugOf(args), "1.2.0"));
          return null;
        },
      },
    );
    expect(await screen.findByRole("alert")).toHaveTextContent(KEPT);
    // A read that finds the record gone (the file was moved aside) leaves it said.
    await waitFor(() => expect(bridge.callsOf("update_state")).toEqual([{ productSlug: "other", latestVersion: "1.2.0" }]));
    expect(notice()).toHaveTextContent(KEPT);

    fireEvent.click(screen.getByRole("button", { name: "Install Dune Keys" }));
    await screen.findByRole("button", { name: "Reinstall Dune Keys" });
    expect(notice()).toBeNull();
  });

  it("stays when a read already under way as the record was refused finds a product", async () => {
    const early = deferred<InstallState>();
    const { bridge } = showLibrary(
      [product({ product_slug: "one", product_name: "One" }), product({ product_slug: "two", product_name: "Two" })],
      { install_state: (args) => (slugOf(args) === "one" ? early.promise : damaged()) },
    );
    expect(await screen.findByRole("alert")).toHaveTextContent(KEPT);
    await act(async () => early.resolve(state("one", installed("one", "1.2.0"))));
    await within(card("One")).findByRole("button", { name: "Reinstall One" });
    expect(notice()).toHaveTextContent(KEPT);
    expect(stateCalls(bridge, "one")).toBe(1);
  });
});

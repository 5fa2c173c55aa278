import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { HubUpdate } from "../records.generated";
import { deferred, installBridge } from "../test/mockBridge";
import { HubVersion } from "./HubVersion";

const NOTHING: HubUpdate = { available: false, current_version: "0.1.11", new_version: null, notes: null };
const NEWER: HubUpdate = { available: true, current_version: "0.1.11", new_version: "0.2.0", notes: "Faster." };

const link = () => screen.getByRole("button");

describe("HubVersion", () => {
  it("checks, says up to date, and checks again from there", async () => {
    let answer = deferred<HubUpdate>();
    const bridge = installBridge({ check_hub_update: () => answer.promise });
    render(<HubVersion version="0.1.11" />);
    expect(screen.getByText("ZORVA Hub 0.1.11")).toHaveAttribute("data-numeric");
    expect(link()).toHaveTextContent("Check for updates");

    fireEvent.click(link());
    expect(link()).toHaveTextContent("Checking…");
    expect(link()).toHaveAttribute("aria-disabled", "true");
    fireEvent.click(link());
    await act(async () => answer.resolve(NOTHING));
    expect(link()).toHaveTextContent("Up to date");
    expect(link()).not.toHaveAttribute("aria-disabled");

    answer = deferred<HubUpdate>();
    fireEvent.click(link());
    expect(link()).toHaveTextContent("Checking…");
    await act(async () => answer.resolve(NEWER));
    expect(link()).toHaveTextContent("Update to 0.2.0");
    expect(bridge.callsOf("check_hub_update")).toHaveLength(2);
  });

  // The link's new text is not told when it changes under focus: a polite region, not drawn, says
  // each check's outcome, emptied while the next check runs so that the same outcome is told again.
  it("tells each check's outcome politely, and nothing of a failed one", async () => {
    let answer = deferred<HubUpdate>();
    const bridge = installBridge({ check_hub_update: () => answer.promise });
    render(<HubVersion version="0.1.11" />);
    const told = screen.getByRole("status");
    expect(told).toHaveClass("visually-hidden");
    expect(told).toHaveTextContent(/^$/);

    const outcomes: [HubUpdate | "failed", string][] = [
      [NOTHING, "Up to date"],
      [NOTHING, "Up to date"],
      ["failed", ""],
      [NEWER, "Update to 0.2.0"],
    ];
    // Each outcome is a paragraph of its own, never the last one's text changed: WebKitGTK tells
    // a screen reader of an inserted element only.
    const lines: Element[] = [];
    for (const [outcome, text] of outcomes) {
      answer = deferred<HubUpdate>();
      fireEvent.click(link());
      expect(told).toHaveTextContent(/^$/);
      await act(async () => (outcome === "failed" ? answer.reject({ kind: "offline", message: "No network." }) : answer.resolve(outcome)));
      expect(told.textContent).toBe(text);
      const line = told.querySelector("p");
      expect(line?.textContent ?? "").toBe(text);
      if (line) lines.push(line);
    }
    expect(new Set(lines).size).toBe(3);
    // The region stays the one element it was, so its first words were heard too.
    expect(screen.getByRole("status")).toBe(told);
    expect(bridge.callsOf("check_hub_update")).toHaveLength(outcomes.length);

    // An install empties it: "Update to 0.2.0" would be stale beside "Updating…".
    bridge.handlers.install_hub_update = () => new Promise(() => {});
    fireEvent.click(link());
    expect(link()).toHaveTextContent("Updating…");
    expect(told).toHaveTextContent(/^$/);
  });

  it("keeps the previous result when a check fails and shows the message", async () => {
    const bridge = installBridge({ check_hub_update: () => NOTHING });
    render(<HubVersion version="0.1.11" />);
    await act(async () => fireEvent.click(link()));
    bridge.handlers.check_hub_update = () => {
      throw { kind: "offline", message: "Could not check for a newer Hub (timed out)." };
    };
    await act(async () => fireEvent.click(link()));
    expect(link()).toHaveTextContent("Up to date");
    expect(screen.getByText("Could not check for a newer Hub (timed out).")).toHaveClass("pending");
  });

  it("installs once, and offers the update again after a failure", async () => {
    const install = deferred<unknown>();
    const bridge = installBridge({ check_hub_update: () => NEWER, install_hub_update: () => install.promise });
    render(<HubVersion version="0.1.11" />);
    await act(async () => fireEvent.click(link()));

    fireEvent.click(link());
    expect(link()).toHaveTextContent("Updating…");
    expect(link()).toHaveAttribute("aria-disabled", "true");
    fireEvent.click(link());
    expect(bridge.callsOf("install_hub_update")).toHaveLength(1);

    await act(async () => install.reject({ kind: "server", message: "The update could not be installed (bad signature)." }));
    expect(link()).toHaveTextContent("Update to 0.2.0");
    expect(link()).not.toHaveAttribute("aria-disabled");
    expect(screen.getByText("The update could not be installed (bad signature).")).toBeInTheDocument();
  });

  // The check's failure, and the installer's after a check that found a newer Hub.
  it.each([
    ["a check", "check_hub_update", "Could not check for a newer Hub (the release feed was answered with status 503)."],
    ["an install", "install_hub_update", "The update could not be installed (the download was cut short)."],
  ])("says the failure of %s as it appears, and the keyboard reaches its whole text", async (_, failing, message) => {
    installBridge({
      check_hub_update: () => NEWER,
      [failing]: () => {
        throw { kind: "server", message };
      },
    });
    render(<HubVersion version="0.1.11" />);
    if (failing === "install_hub_update") await act(async () => fireEvent.click(link()));
    expect(screen.queryByRole("alert")).toBeNull();
    await act(async () => fireEvent.click(link()));
    const said = screen.getByRole("alert");
    expect(said).toHaveTextContent(message);
    expect(said).toHaveClass("pending", "hub-version-error");
    expect(said.tabIndex).toBe(0);
    // The copy drawn above the bar while it has focus is not read a second time.
    const drawn = said.nextElementSibling as HTMLElement;
    expect(drawn).toHaveAttribute("aria-hidden", "true");
    expect(drawn.dataset.text).toBe(message);
    expect(drawn.textContent).toBe("");
  });

  it("stays at Updating… if the install call answers after all", async () => {
    const bridge = installBridge({ check_hub_update: () => NEWER, install_hub_update: () => null });
    render(<HubVersion version="0.1.11" />);
    await act(async () => fireEvent.click(link()));
    await act(async () => fireEvent.click(link()));
    await act(async () => fireEvent.click(link()));
    expect(link()).toHaveTextContent("Updating…");
    expect(link()).toHaveAttribute("aria-disabled", "true");
    expect(bridge.callsOf("install_hub_update")).toHaveLength(1);
  });

  // Drawn over the page while the message has focus; Escape puts it away and leaves focus where
  // it was, without the key reaching anything else; the next focus draws it again.
  it("puts the whole text of a failure away on Escape, until the message has focus again", async () => {
    const message = "Could not check for a newer Hub (the release feed was answered with status 503).";
    installBridge({
      check_hub_update: () => {
        throw { kind: "server", message };
      },
    });
    render(<HubVersion version="0.1.11" />);
    await act(async () => fireEvent.click(link()));
    const said = screen.getByRole("alert");
    const whole = () => document.querySelector(".hub-version-error-whole");
    const heardByDocument = vi.fn();
    document.addEventListener("keydown", heardByDocument);
    try {
      act(() => said.focus());
      expect(whole()).toHaveAttribute("data-text", message);

      fireEvent.keyDown(said, { key: "Escape" });
      expect(whole()).toBeNull();
      expect(document.activeElement).toBe(said);
      expect(heardByDocument).not.toHaveBeenCalled();
      expect(said).toHaveTextContent(message);

      // Put away already, a second Escape is for whatever else listens.
      fireEvent.keyDown(said, { key: "Escape" });
      expect(heardByDocument).toHaveBeenCalledTimes(1);

      act(() => link().focus());
      expect(whole()).toHaveAttribute("data-text", message);
      act(() => said.focus());
      expect(whole()).toHaveAttribute("data-text", message);
      expect(document.activeElement).toBe(said);
    } finally {
      document.removeEventListener("keydown", heardByDocument);
    }
  });
});

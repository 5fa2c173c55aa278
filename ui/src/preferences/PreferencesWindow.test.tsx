import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import type { AccountRow, SettingsView } from "../records.generated";
import { PROFILE, settingsView } from "../test/fixtures";
import { deferred, installBridge, type Handler } from "../test/mockBridge";
import { PANES, PreferencesWindow } from "./PreferencesWindow";

// Holds the settings the way App does, so answers of the window's commands show up in it.
function Harness({
  initial,
  profile = PROFILE,
  onClose = () => {},
}: {
  initial: SettingsView | null;
  profile?: AccountRow | null;
  onClose?: () => void;
}) {
  const [settings, setSettings] = useState(initial);
  return (
    <PreferencesWindow
      profile={profile}
      settings={settings}
      onSettings={setSettings}
      onClose={onClose}
      onSignOut={async () => {}}
    />
  );
}

function showPane(label: string) {
  fireEvent.click(screen.getByRole("button", { name: label }));
}

const failing = (message: string): Handler => () => {
  throw { kind: "internal", message };
};

describe("PreferencesWindow closing", () => {
  it.each(PANES.map((entry) => entry.label))("Escape closes it from %s", (label) => {
    installBridge();
    const onClose = vi.fn();
    render(<Harness initial={settingsView()} onClose={onClose} />);
    showPane(label);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("closes on the dim background and the close button, not inside the panel", () => {
    installBridge();
    const onClose = vi.fn();
    render(<Harness initial={settingsView()} onClose={onClose} />);
    const dialog = screen.getByRole("dialog", { name: "Preferences" });
    expect(dialog).toHaveAttribute("aria-modal", "true");

    fireEvent.click(dialog.querySelector(".modal")!);
    fireEvent.click(screen.getByRole("heading", { name: "My Account" }));
    fireEvent.keyDown(document.body, { key: "Enter" });
    expect(onClose).not.toHaveBeenCalled();

    fireEvent.click(dialog);
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("stops listening for Escape once it is gone", () => {
    installBridge();
    const onClose = vi.fn();
    const { unmount } = render(<Harness initial={settingsView()} onClose={onClose} />);
    unmount();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("PreferencesWindow panes", () => {
  it("opens on My Account and marks the current pane", () => {
    installBridge();
    render(<Harness initial={settingsView()} />);
    const tabs = within("Preferences sections");
    expect(tabs.map((tab) => tab.getAttribute("aria-current"))).toEqual(["page", null, null]);
    showPane("File management");
    expect(tabs.map((tab) => tab.getAttribute("aria-current"))).toEqual([null, null, "page"]);
  });

  it("shows dashes, No name set and ? without a profile or settings", () => {
    installBridge();
    render(<Harness initial={null} profile={null} />);
    expect(screen.getAllByText("—")).toHaveLength(2);
    expect(screen.getByText("No name set")).toBeInTheDocument();
    expect(document.querySelector(".avatar")).toHaveTextContent("?");
    showPane("File management");
    expect(document.querySelectorAll(".location-path")).toHaveLength(3);
    for (const path of document.querySelectorAll(".location-path")) expect(path).toHaveTextContent("—");
    showPane("General");
    expect(screen.getByRole("radio", { name: /System/ })).toHaveAttribute("aria-checked", "true");
  });

  it("shows a blank full name as it is, with initials from the e-mail", () => {
    installBridge();
    render(<Harness initial={settingsView()} profile={{ email: "blue.heron@example.com", full_name: "   " }} />);
    expect(document.querySelector(".identity-name")!.textContent).toBe("   ");
    expect(document.querySelector(".avatar")).toHaveTextContent("BH");
  });
});

function within(label: string): HTMLElement[] {
  return [...screen.getByRole("navigation", { name: label }).querySelectorAll<HTMLElement>("button.tab")];
}

describe("General pane", () => {
  it("moves the checked theme only when the answer arrives, and sends a checked choice again", async () => {
    const answer = deferred<SettingsView>();
    const bridge = installBridge({ set_theme: () => answer.promise });
    render(<Harness initial={settingsView({ theme: "light" })} />);
    showPane("General");
    const radio = (name: RegExp) => screen.getByRole("radio", { name });

    fireEvent.click(radio(/Dark/));
    expect(radio(/Light/)).toHaveAttribute("aria-checked", "true");
    expect(radio(/Dark/)).toHaveAttribute("aria-checked", "false");
    await act(async () => answer.resolve(settingsView({ theme: "dark" })));
    expect(radio(/Dark/)).toHaveAttribute("aria-checked", "true");

    fireEvent.click(radio(/Dark/));
    expect(bridge.callsOf("set_theme")).toEqual([{ theme: "dark" }, { theme: "dark" }]);
  });

  it("keeps a failure on screen across panes until the next change", async () => {
    const bridge = installBridge({ set_theme: failing("Something went wrong: could not save your preferences: disk full") });
    render(<Harness initial={settingsView({ locations_are_default: false })} />);
    showPane("General");
    fireEvent.click(screen.getByRole("radio", { name: /Light/ }));
    const alert = await screen.findByRole("alert");
    expect(alert).toHaveTextContent("Something went wrong: could not save your preferences: disk full");
    expect(alert).toHaveClass("notice", "notice-error");
    expect(screen.getByRole("radio", { name: /System/ })).toHaveAttribute("aria-checked", "true");

    showPane("File management");
    expect(screen.getByRole("alert")).toBeInTheDocument();

    bridge.handlers.restore_default_locations = () => settingsView();
    fireEvent.click(screen.getByRole("button", { name: "Restore defaults" }));
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });
});

describe("File management pane", () => {
  it.each([
    ["at the defaults", settingsView({ locations_are_default: true }), true, true],
    ["with a chosen folder", settingsView({ locations_are_default: false }), false, false],
    ["without settings", null, false, false],
  ])("Restore defaults %s", (_label, settings, disabled, hinted) => {
    installBridge();
    render(<Harness initial={settings} />);
    showPane("File management");
    const button = screen.getByRole("button", { name: "Restore defaults" });
    expect(button.hasAttribute("disabled")).toBe(disabled);
    expect(screen.queryByText("Already the defaults.") !== null).toBe(hinted);
  });

  it("restores the defaults, then a chosen folder enables the button again", async () => {
    const chosen = settingsView({ plugin_dir: "/mnt/audio/VST3", locations_are_default: false });
    const bridge = installBridge({
      restore_default_locations: () => settingsView(),
      choose_location: () => chosen,
    });
    const user = userEvent.setup();
    render(<Harness initial={settingsView({ download_dir: "/mnt/x", locations_are_default: false })} />);
    showPane("File management");

    await user.click(screen.getByRole("button", { name: "Restore defaults" }));
    expect(screen.getByRole("button", { name: "Restore defaults" })).toBeDisabled();
    expect(screen.getByText("Already the defaults.")).toBeInTheDocument();

    await user.click(screen.getAllByRole("button", { name: "Change…" })[1]);
    expect(bridge.callsOf("choose_location")).toEqual([{ location: "plugin" }]);
    expect(screen.getByText("/mnt/audio/VST3")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Restore defaults" })).toBeEnabled();
    expect(screen.queryByText("Already the defaults.")).not.toBeInTheDocument();
  });

  it("shows nothing new when the folder picker is cancelled", async () => {
    const current = settingsView();
    installBridge({ choose_location: () => current });
    const user = userEvent.setup();
    render(<Harness initial={current} />);
    showPane("File management");
    await user.click(screen.getAllByRole("button", { name: "Change…" })[2]);
    expect(screen.getByText(current.content_dir)).toBeInTheDocument();
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("reveals a folder by its key without waiting", () => {
    const bridge = installBridge({ reveal_location: () => new Promise(() => {}) });
    render(<Harness initial={settingsView()} />);
    showPane("File management");
    const reveal = screen.getAllByRole("button", { name: "Show in Finder" });
    reveal.forEach((button) => fireEvent.click(button));
    expect(bridge.callsOf("reveal_location")).toEqual([
      { location: "download" },
      { location: "plugin" },
      { location: "content" },
    ]);
  });
  it("handles a failed reveal: nothing shown, no unhandled rejection, the failure logged", async () => {
    const unhandled: unknown[] = [];
    const record = (reason: unknown) => unhandled.push(reason);
    process.on("unhandledRejection", record);
    try {
      const bridge = installBridge({
        ui_log: () => null,
        reveal_location: failing("Something went wrong: no file manager could show /home/u/Downloads"),
      });
      render(<Harness initial={settingsView()} />);
      showPane("File management");
      fireEvent.click(screen.getAllByRole("button", { name: "Show in Finder" })[1]);
      await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
      expect(unhandled).toEqual([]);
      expect(screen.queryByRole("alert")).not.toBeInTheDocument();
      expect(bridge.callsOf("ui_log")).toEqual([
        {
          level: "warn",
          message: "Show in Finder (plugin) failed: internal: Something went wrong: no file manager could show /home/u/Downloads",
        },
      ]);
    } finally {
      process.off("unhandledRejection", record);
    }
  });
});

describe("PreferencesWindow keyboard", () => {
  it("takes focus on opening and gives it back to the opener on closing", () => {
    installBridge();
    const opener = document.createElement("button");
    document.body.append(opener);
    opener.focus();
    const { unmount } = render(<Harness initial={settingsView()} />);
    expect(screen.getByRole("button", { name: "My Account" })).toHaveFocus();
    unmount();
    expect(opener).toHaveFocus();
    opener.remove();
  });

  it.each<[string, string, string]>([
    ["ArrowRight", "Dark", "light"],
    ["ArrowDown", "Dark", "light"],
    ["ArrowLeft", "Dark", "system"],
    ["ArrowUp", "Light", "dark"],
    ["End", "Dark", "system"],
    ["Home", "System", "dark"],
  ])("%s from %s chooses %s in the theme group", (key, from, to) => {
    const bridge = installBridge({ set_theme: (args) => settingsView({ theme: args.theme as SettingsView["theme"] }) });
    render(<Harness initial={settingsView({ theme: "dark" })} />);
    showPane("General");
    const radios = screen.getAllByRole("radio");
    expect(radios.map((radio) => radio.tabIndex)).toEqual([0, -1, -1]);
    fireEvent.keyDown(screen.getByRole("radio", { name: new RegExp(from) }), { key });
    expect(bridge.callsOf("set_theme")).toEqual([{ theme: to }]);
    expect(document.activeElement).toBe(radios[["dark", "light", "system"].indexOf(to)]);
  });
});

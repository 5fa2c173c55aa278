import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { StrictMode } from "react";
import { describe, expect, it, vi } from "vitest";
import { ACCOUNT, PROFILE, settingsView } from "../test/fixtures";
import { deferred, installBridge, type Handler } from "../test/mockBridge";
import { App, OFFLINE_NOTICE, SESSION_ENDED_NOTICE } from "./App";

// The product library stands in as a button that reports an expired session, as it does when
// list_products fails with kind session_expired.
vi.mock("../library/ProductsView", () => ({
  ProductsView: ({ onSessionEnded }: { onSessionEnded: () => void }) => (
    <button type="button" onClick={onSessionEnded}>
      report session end
    </button>
  ),
}));

function bridgeWith(handlers: Record<string, Handler> = {}) {
  return installBridge({
    restore_session: () => null,
    get_settings: () => settingsView(),
    profile: () => PROFILE,
    sign_in: () => ACCOUNT,
    sign_out: () => null,
    open_page: () => null,
    ...handlers,
  });
}

const fail = (kind: string, message: string): Handler => () => {
  throw { kind, message };
};

async function signIn(email = "blue.heron@example.com", password = "correct horse") {
  const user = userEvent.setup();
  await user.type(await screen.findByLabelText("Email"), email);
  await user.type(screen.getByLabelText("Password"), password);
  await user.click(screen.getByRole("button", { name: "Sign in" }));
  await screen.findByRole("navigation", { name: "Sections" });
}

const currentTab = () => screen.getByRole("navigation", { name: "Sections" }).querySelector('[aria-current="page"]');

describe("App start-up", () => {
  it("shows the checking line until restore_session answers", async () => {
    const restore = deferred<unknown>();
    bridgeWith({ restore_session: () => restore.promise });
    render(<App />);
    const line = screen.getByText("Checking your account…");
    expect(line).toHaveClass("label", "centred");
    expect(line.closest(".shell")).toHaveClass("plain");
    await act(async () => restore.resolve(null));
    expect(screen.getByRole("heading", { name: "Sign in" })).toBeInTheDocument();
  });

  it("sends each start-up call once under strict mode", async () => {
    const bridge = bridgeWith();
    render(
      <StrictMode>
        <App />
      </StrictMode>,
    );
    await screen.findByRole("heading", { name: "Sign in" });
    expect(bridge.calls.map((call) => call.cmd).sort()).toEqual(["get_settings", "plugin:app|version", "restore_session"]);
  });

  it.each([
    ["an account", () => ACCOUNT, "signed-in", null],
    ["null", () => null, "signed-out", null],
    ["an offline failure", fail("offline", "Could not reach ZORVA Works."), "signed-out", OFFLINE_NOTICE],
    [
      "a keychain failure",
      fail("keychain", "Could not use the system keychain: locked"),
      "signed-out",
      "Could not use the system keychain: locked",
    ],
    ["a refusal as text", () => Promise.reject("Command restore_session not found"), "signed-out", "Command restore_session not found"],
  ])("restore_session answering %s", async (_label, restore, phase, notice) => {
    bridgeWith({ restore_session: restore as Handler });
    render(<App />);
    if (phase === "signed-in") {
      expect(await screen.findByRole("navigation", { name: "Sections" })).toBeInTheDocument();
      expect(currentTab()).toHaveTextContent("My Products");
      return;
    }
    await screen.findByRole("heading", { name: "Sign in" });
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    if (notice === null) {
      expect(screen.queryByRole("status")).not.toBeInTheDocument();
    } else {
      expect(screen.getByRole("status")).toHaveTextContent(notice);
      expect(screen.getByRole("status")).toHaveClass("notice", "notice-info");
    }
  });

  it.each([
    ["the version", () => "0.1.11", "ZORVA Hub 0.1.11"],
    ["no version", () => Promise.reject({ kind: "internal", message: "x" }), "ZORVA Hub "],
  ])("status bar with %s", async (_label, version, text) => {
    bridgeWith({ restore_session: () => ACCOUNT, "plugin:app|version": version as Handler });
    render(<App />);
    await screen.findByRole("navigation", { name: "Sections" });
    await act(async () => {});
    expect(document.querySelector(".hub-version .pending")!.textContent).toBe(text);
  });
});

describe("App sign-in and sign-out", () => {
  it("drops the offline notice on a successful sign-in and asks for the profile once", async () => {
    const bridge = bridgeWith({ restore_session: fail("offline", "x") });
    render(<App />);
    expect(await screen.findByRole("status")).toHaveTextContent(OFFLINE_NOTICE);
    await signIn();
    expect(screen.queryByText(OFFLINE_NOTICE)).not.toBeInTheDocument();
    expect(bridge.callsOf("sign_in")).toEqual([{ email: "blue.heron@example.com", password: "correct horse" }]);
    expect(bridge.callsOf("profile")).toHaveLength(1);
  });

  it("logs out from Preferences and comes back to My Products on the next sign-in", async () => {
    const bridge = bridgeWith({ restore_session: () => ACCOUNT });
    render(<App />);
    await screen.findByRole("navigation", { name: "Sections" });
    fireEvent.click(screen.getByRole("button", { name: /Downloads/ }));
    expect(currentTab()).toHaveTextContent("Downloads");

    fireEvent.click(screen.getByRole("button", { name: "Preferences" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Log out" })));
    expect(bridge.callsOf("sign_out")).toEqual([{}]);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Sign in" })).toBeInTheDocument();
    expect(screen.queryByRole("status")).not.toBeInTheDocument();

    await signIn();
    expect(currentTab()).toHaveTextContent("My Products");
  });

  it("sends one sign_out for two presses and shows the button busy until it answers", async () => {
    const answer = deferred<unknown>();
    const bridge = bridgeWith({ restore_session: () => ACCOUNT, sign_out: () => answer.promise });
    render(<App />);
    fireEvent.click(await screen.findByRole("button", { name: "Preferences" }));
    const logOut = screen.getByRole("button", { name: "Log out" });
    fireEvent.click(logOut);
    fireEvent.click(logOut);
    await act(async () => undefined);
    expect(bridge.callsOf("sign_out")).toEqual([{}]);
    // Marked rather than disabled, so that it keeps focus while the call is pending.
    expect(logOut).toHaveAttribute("aria-disabled", "true");
    expect(logOut).toHaveAttribute("aria-busy", "true");
    await act(async () => answer.resolve(null));
    expect(screen.getByRole("heading", { name: "Sign in" })).toBeInTheDocument();
    expect(screen.getByLabelText("Email")).toHaveFocus();
  });

  it("gives Preferences the account's e-mail until the profile arrives", async () => {
    const profile = deferred<unknown>();
    bridgeWith({ restore_session: () => ACCOUNT, profile: () => profile.promise });
    render(<App />);
    fireEvent.click(await screen.findByRole("button", { name: "Preferences" }));
    expect(screen.getByText("No name set")).toBeInTheDocument();
    expect(document.querySelector(".signed-in-email")).toHaveTextContent(ACCOUNT.email);
    await act(async () => profile.resolve(PROFILE));
    expect(document.querySelector(".identity-name")).toHaveTextContent("Blue Heron");
  });
});

describe("App session end", () => {
  it("returns to the sign-in form with the notice, closes Preferences and sends nothing", async () => {
    const bridge = bridgeWith({ restore_session: () => ACCOUNT });
    render(<App />);
    fireEvent.click(await screen.findByRole("button", { name: "Preferences" }));
    expect(screen.getByRole("dialog", { name: "Preferences" })).toBeInTheDocument();
    const before = bridge.calls.length;

    fireEvent.click(screen.getByRole("button", { name: "report session end" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent(SESSION_ENDED_NOTICE);
    expect(bridge.calls.slice(before)).toEqual([]);

    // The notice outlives a failed attempt and goes with a successful one.
    bridge.handlers.sign_in = fail("credentials", "That email and password do not match an account.");
    const user = userEvent.setup();
    await user.type(screen.getByLabelText("Email"), "blue.heron@example.com");
    await user.type(screen.getByLabelText("Password"), "wrong");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    expect(await screen.findByRole("alert")).toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent(SESSION_ENDED_NOTICE);

    bridge.handlers.sign_in = () => ACCOUNT;
    await user.type(screen.getByLabelText("Password"), "correct horse");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    await screen.findByRole("navigation", { name: "Sections" });
    expect(screen.queryByText(SESSION_ENDED_NOTICE)).not.toBeInTheDocument();
  });
});

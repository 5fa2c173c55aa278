import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { ACCOUNT } from "../test/fixtures";
import { deferred, installBridge } from "../test/mockBridge";
import { SignInForm } from "./SignInForm";

async function fill(email: string, password: string) {
  const user = userEvent.setup();
  await user.type(screen.getByLabelText("Email"), email);
  await user.type(screen.getByLabelText("Password"), password);
  return user;
}

describe("SignInForm", () => {
  it("sends one sign_in however often it is submitted while signing in", async () => {
    const answer = deferred<unknown>();
    const bridge = installBridge({ sign_in: () => answer.promise });
    const onSignedIn = vi.fn();
    render(<SignInForm onSignedIn={onSignedIn} notice={null} />);
    const user = await fill("blue.heron@example.com", " pass word ");
    await user.click(screen.getByRole("button", { name: "Sign in" }));

    const form = screen.getByLabelText("Email").closest("form")!;
    fireEvent.submit(form);
    fireEvent.submit(form);
    expect(bridge.callsOf("sign_in")).toEqual([{ email: "blue.heron@example.com", password: " pass word " }]);
    expect(screen.getByRole("button", { name: "Signing in…" })).toBeDisabled();
    expect(screen.getByLabelText("Email")).toBeDisabled();
    expect(screen.getByLabelText("Password")).toBeDisabled();
    expect(screen.getByRole("button", { name: "Create an account" })).toBeEnabled();

    await act(async () => answer.resolve(ACCOUNT));
    expect(onSignedIn).toHaveBeenCalledWith(ACCOUNT);
  });

  it("shows a refusal, empties the password, keeps the email and can be sent again", async () => {
    const bridge = installBridge({
      sign_in: () => {
        throw { kind: "credentials", message: "That email and password do not match an account." };
      },
    });
    render(<SignInForm onSignedIn={() => {}} notice="Your session has ended. Please sign in again." />);
    const user = await fill("blue.heron@example.com", "wrong");
    await user.click(screen.getByRole("button", { name: "Sign in" }));

    const alert = await screen.findByRole("alert");
    expect(alert).toHaveTextContent("That email and password do not match an account.");
    expect(alert).toHaveClass("notice", "notice-error");
    expect(screen.getByRole("status")).toHaveTextContent("Your session has ended. Please sign in again.");
    expect(screen.getByLabelText("Password")).toHaveValue("");
    expect(screen.getByLabelText("Email")).toHaveValue("blue.heron@example.com");
    expect(screen.getByRole("button", { name: "Sign in" })).toBeEnabled();

    await user.type(screen.getByLabelText("Password"), "again");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    expect(bridge.callsOf("sign_in")).toHaveLength(2);
  });

  it("describes its fields as the browser and password managers expect", () => {
    installBridge();
    render(<SignInForm onSignedIn={() => {}} notice={null} />);
    const email = screen.getByLabelText("Email");
    expect(email).toHaveAttribute("type", "email");
    expect(email).toHaveAttribute("autocomplete", "username");
    expect(email).toHaveAttribute("autocapitalize", "off");
    expect(email).toHaveAttribute("spellcheck", "false");
    expect(email).toBeRequired();
    const password = screen.getByLabelText("Password");
    expect(password).toHaveAttribute("type", "password");
    expect(password).toHaveAttribute("autocomplete", "current-password");
    expect(password).toBeRequired();
  });

  it("opens the sign-up and password-reset pages", () => {
    const bridge = installBridge({ open_page: () => null });
    render(<SignInForm onSignedIn={() => {}} notice={null} />);
    fireEvent.click(screen.getByRole("button", { name: "Create an account" }));
    fireEvent.click(screen.getByRole("button", { name: "Forgot your password?" }));
    expect(bridge.callsOf("open_page")).toEqual([{ page: "sign-up" }, { page: "reset-password" }]);
  });
});

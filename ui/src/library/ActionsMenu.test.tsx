import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ActionsMenu, ActionsMenuItem } from "./ActionsMenu";

function showMenu(attention = false) {
  const chosen = vi.fn();
  render(
    <ActionsMenu label={`More actions for Velmar${attention ? " — attention needed" : ""}`} attention={attention}>
      <ActionsMenuItem onClick={chosen}>Release notes</ActionsMenuItem>
    </ActionsMenu>,
  );
  return chosen;
}

describe("ActionsMenu", () => {
  it("is a button that says whether its menu is open", () => {
    const chosen = showMenu();
    const button = screen.getByRole("button", { name: "More actions for Velmar", expanded: false });
    expect(button).toHaveAttribute("title", "More actions for Velmar");

    fireEvent.click(button);
    expect(screen.getByRole("button", { name: "More actions for Velmar", expanded: true })).toBe(button);
    fireEvent.keyDown(document, { key: "Escape" });
    expect(button).toHaveAttribute("aria-expanded", "false");

    fireEvent.click(button);
    fireEvent.click(screen.getByRole("button", { name: "Release notes" }));
    expect(chosen).toHaveBeenCalledTimes(1);
    expect(button).toHaveAttribute("aria-expanded", "false");
  });

  it("keeps the attention in its name", () => {
    showMenu(true);
    expect(screen.getByRole("button", { name: "More actions for Velmar — attention needed", expanded: false })).toBeTruthy();
  });
});

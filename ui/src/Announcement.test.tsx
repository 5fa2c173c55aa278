import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { Announcement } from "./Announcement";

// WebKitGTK signals an element inserted into a live region, never text changed inside one: each
// new text must be a new element, and the same text drawn again must not be told twice.
describe("Announcement", () => {
  it("is a new paragraph for each new text, the same one for the same text, none for no text", () => {
    const steps: [text: string, line: "none" | "new" | "same"][] = [
      ["", "none"],
      ["Velmar: downloading", "new"],
      ["Velmar: downloading", "same"],
      ["Velmar: done", "new"],
      ["Velmar: uninstalled", "new"],
      ["", "none"],
      ["Velmar: uninstalled", "new"],
    ];
    const { container, rerender } = render(<Announcement text="" />);
    let before: Element | null = null;
    for (const [text, line] of steps) {
      rerender(<Announcement text={text} />);
      const now = container.querySelector("p");
      expect(now?.textContent ?? null, text).toBe(line === "none" ? null : text);
      if (line === "new") expect(now, text).not.toBe(before);
      if (line === "same") expect(now, text).toBe(before);
      before = now;
    }
  });
});

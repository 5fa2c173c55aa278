import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { InstallJob } from "../downloads/types";
import { installJob } from "../test/downloads";
import { Sidebar } from "./Sidebar";

const jobs = vi.hoisted(() => ({ list: [] as unknown[] }));
vi.mock("../downloads/DownloadsProvider", () => ({
  useDownloads: () => ({ jobs: jobs.list }),
}));

function job(slug: string, finished: boolean): InstallJob {
  return installJob({ slug, name: slug, stage: finished ? "done" : "downloading", finished });
}

// The text of an element that assistive technology reads: everything outside aria-hidden parts.
function spoken(node: Node | null): string {
  if (node === null || (node instanceof Element && node.getAttribute("aria-hidden") === "true")) return "";
  if (node.nodeType === Node.TEXT_NODE) return node.textContent ?? "";
  return [...node.childNodes].map(spoken).join("");
}

describe("Sidebar", () => {
  // The drawn count is a bare number; the entry's name and its live region say what it counts.
  it.each([
    ["two unfinished jobs", [job("a", false), job("b", false), job("c", true)], "2", "Downloads, 2 running"],
    ["only finished jobs", [job("c", true)], null, "Downloads"],
    ["no jobs", [], null, "Downloads"],
  ])("with %s", (_label, list, badge, name) => {
    jobs.list = list;
    render(<Sidebar view="products" onView={() => {}} onPreferences={() => {}} />);
    const downloads = screen.getByRole("button", { name });
    const shown = downloads.querySelector(".badge");
    expect(shown?.textContent ?? null).toBe(badge);
    if (shown) expect(shown).toHaveAttribute("data-numeric");
    expect(spoken(downloads.querySelector("[aria-live]"))).toBe(badge ? `${badge} running` : "");
  });

  it("marks the current view and reports clicks", () => {
    jobs.list = [];
    const onView = vi.fn();
    const onPreferences = vi.fn();
    render(<Sidebar view="downloads" onView={onView} onPreferences={onPreferences} />);
    expect(screen.getByRole("navigation", { name: "Sections" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Downloads" })).toHaveAttribute("aria-current", "page");
    expect(screen.getByRole("button", { name: "My Products" })).not.toHaveAttribute("aria-current");
    fireEvent.click(screen.getByRole("button", { name: "My Products" }));
    fireEvent.click(screen.getByRole("button", { name: "Preferences" }));
    expect(onView).toHaveBeenCalledWith("products");
    expect(onPreferences).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("button", { name: "Preferences" })).not.toHaveAttribute("aria-current");
  });
});

import { renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { SettingsView } from "../records.generated";
import { installMatchMedia } from "../test/matchMedia";
import { settingsView } from "../test/fixtures";
import { resolveTheme, useTheme } from "./useTheme";

const theme = () => document.documentElement.getAttribute("data-theme");

describe("resolveTheme", () => {
  it.each([
    ["system", true, "light"],
    ["system", false, "dark"],
    ["dark", true, "dark"],
    ["light", false, "light"],
  ])("%s with a light preference %s gives %s", (mode, prefersLight, expected) => {
    expect(resolveTheme(mode, prefersLight)).toBe(expected);
  });
});

describe("useTheme", () => {
  it("follows the system before any settings arrive, and while the mode is system", () => {
    const media = installMatchMedia(true);
    renderHook(() => useTheme(null));
    expect(theme()).toBe("light");
    media.setPrefersLight(false);
    expect(theme()).toBe("dark");
    media.setPrefersLight(true);
    expect(theme()).toBe("light");
  });

  it("ignores the system for a fixed mode and stops listening when the mode leaves system", () => {
    const media = installMatchMedia(false);
    const { rerender, unmount } = renderHook(({ settings }) => useTheme(settings), {
      initialProps: { settings: settingsView({ theme: "system" }) as SettingsView | null },
    });
    expect(theme()).toBe("dark");
    expect(media.listenerCount()).toBe(1);

    rerender({ settings: settingsView({ theme: "light" }) });
    expect(theme()).toBe("light");
    expect(media.listenerCount()).toBe(0);
    media.setPrefersLight(false);
    expect(theme()).toBe("light");

    rerender({ settings: settingsView({ theme: "dark" }) });
    media.setPrefersLight(true);
    expect(theme()).toBe("dark");

    rerender({ settings: null });
    expect(theme()).toBe("light");
    expect(media.listenerCount()).toBe(1);
    unmount();
    expect(media.listenerCount()).toBe(0);
  });
});

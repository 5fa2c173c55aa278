import { useLayoutEffect } from "react";
import type { SettingsView } from "../records.generated";

export const LIGHT_QUERY = "(prefers-color-scheme: light)";

// Dark unless the system asks for light: a system that states no preference gets dark.
export function resolveTheme(mode: string, prefersLight: boolean): string {
  if (mode !== "system") return mode;
  return prefersLight ? "light" : "dark";
}

// Keeps data-theme on the root element in step with the chosen mode, and, while the mode is
// "system", with the system's colour-scheme preference.
export function useTheme(settings: SettingsView | null): void {
  const mode: string = settings?.theme ?? "system";
  useLayoutEffect(() => {
    const root = document.documentElement;
    if (mode !== "system") {
      root.setAttribute("data-theme", resolveTheme(mode, false));
      return;
    }
    const query = window.matchMedia(LIGHT_QUERY);
    const apply = () => root.setAttribute("data-theme", resolveTheme(mode, query.matches));
    apply();
    query.addEventListener("change", apply);
    return () => query.removeEventListener("change", apply);
  }, [mode]);
}

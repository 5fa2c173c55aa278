import { useEffect, type RefObject } from "react";
import { tabStops, wrapTab } from "../tabStops";

/**
 * Keeps keyboard focus inside a modal panel while it is shown: focus moves to `initial` (or the
 * panel's first stop) when it opens, Tab and Shift+Tab wrap around inside it, and when it goes
 * focus returns to whatever had it before (the control that opened the panel).
 */
export function useFocusTrap(panel: RefObject<HTMLElement | null>, initial?: RefObject<HTMLElement | null>) {
  useEffect(() => {
    const container = panel.current;
    if (!container) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    (initial?.current ?? tabStops(container)[0] ?? container).focus();

    const onKeyDown = (event: KeyboardEvent) => wrapTab(event, container, true);
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("keydown", onKeyDown);
      // After the commit that removed the panel, so the shell behind it is no longer inert.
      if (opener?.isConnected) opener.focus();
    };
  }, [panel, initial]);
}

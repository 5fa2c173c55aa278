import { useEffect, type RefObject } from "react";

const FOCUSABLE = "button, input, select, textarea, summary, a[href], [tabindex]";

function tabStops(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => element.tabIndex >= 0 && !element.matches(":disabled") && element.getClientRects().length > 0,
  );
}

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

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Tab") return;
      const stops = tabStops(container);
      if (stops.length === 0) return;
      const first = stops[0];
      const last = stops[stops.length - 1];
      const inside = container.contains(document.activeElement);
      if (event.shiftKey && (!inside || document.activeElement === first)) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (!inside || document.activeElement === last)) {
        event.preventDefault();
        first.focus();
      }
    };
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("keydown", onKeyDown);
      // After the commit that removed the panel, so the shell behind it is no longer inert.
      if (opener?.isConnected) opener.focus();
    };
  }, [panel, initial]);
}

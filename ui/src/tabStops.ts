const FOCUSABLE = "button, input, select, textarea, summary, a[href], [tabindex]";

/** Where Tab stops inside `container`, in document order: focusable, enabled, drawn, not inert. */
export function tabStops(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) =>
      element.tabIndex >= 0 &&
      !element.matches(":disabled") &&
      element.closest("[inert]") === null &&
      element.getClientRects().length > 0,
  );
}

/**
 * Whether a key is Tab, with or without Shift. WebKitGTK names Shift+Tab (GTK's ISO_Left_Tab)
 * "Unidentified"; its physical key is still Tab.
 */
function isTab(event: KeyboardEvent): boolean {
  return event.key === "Tab" || event.code === "Tab";
}

/**
 * Turns Tab from the last stop of `container` into a move to its first, and Shift+Tab from the
 * first into a move to the last; with `pullIn`, either key also brings a focus that is outside the
 * container into it. Other keys and a Tab some listener has already handled are left alone.
 */
export function wrapTab(event: KeyboardEvent, container: HTMLElement, pullIn = false): void {
  if (!isTab(event) || event.defaultPrevented) return;
  const stops = tabStops(container);
  if (stops.length === 0) return;
  const active = document.activeElement;
  const from = event.shiftKey ? stops[0] : stops[stops.length - 1];
  const to = event.shiftKey ? stops[stops.length - 1] : stops[0];
  if (active !== from && !(pullIn && !container.contains(active))) return;
  event.preventDefault();
  to.focus();
}

/** Whether an element is in the page and drawn: an entry of a closed menu or a removed card is not. */
export function isShown(element: Element | null | undefined): element is HTMLElement {
  return element instanceof HTMLElement && element.isConnected && element.getClientRects().length > 0;
}

/** Focuses the first candidate that is shown and takes focus; says whether one did. */
export function focusFirstShown(...candidates: (Element | null | undefined)[]): boolean {
  for (const candidate of candidates) {
    if (!isShown(candidate)) continue;
    candidate.focus();
    if (document.activeElement === candidate) return true;
  }
  return false;
}

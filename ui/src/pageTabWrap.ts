import { wrapTab } from "./tabStops";

/**
 * The window holds one page: Tab from its last control goes to its first, and Shift+Tab from the
 * first to the last. Left to itself, WebKitGTK hands the focus at either end to the window, which
 * has no other widget, so for one press nothing had the focus. An open modal dialog stands for the
 * page meanwhile. Listens on the window, so a focus trap's listener on the document comes first.
 */
export function wrapTabAtPageEnds(): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    const dialogs = document.querySelectorAll<HTMLDialogElement>("dialog[open]");
    wrapTab(event, dialogs[dialogs.length - 1] ?? document.body);
  };
  window.addEventListener("keydown", onKeyDown);
  return () => window.removeEventListener("keydown", onKeyDown);
}

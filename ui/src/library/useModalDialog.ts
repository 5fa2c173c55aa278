import { useEffect, useRef, type RefObject } from "react";
import { focusFirstShown } from "../focus";

/**
 * Keeps a native modal dialog in step with an open flag. When it closes, focus goes back to the
 * control that had it when the dialog opened, or to `fallback` when that control is gone or
 * hidden; the browser's own return of focus is not counted on.
 */
export function useModalDialog(open: boolean, fallback?: RefObject<HTMLElement | null>) {
  const dialog = useRef<HTMLDialogElement>(null);
  const opener = useRef<Element | null>(null);
  useEffect(() => {
    const element = dialog.current;
    if (!element) return;
    if (open && !element.open) {
      opener.current = document.activeElement;
      element.showModal();
    } else if (!open) {
      if (element.open) element.close();
      const returnTo = opener.current;
      if (returnTo === null) return;
      opener.current = null;
      const lost = document.activeElement === null || document.activeElement === document.body;
      if (lost || element.contains(document.activeElement)) focusFirstShown(returnTo, fallback?.current ?? null);
    }
  }, [open, fallback]);
  return dialog;
}

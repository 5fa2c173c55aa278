/**
 * Marks the root element with the last kind of input: data-input="pointer" after a press of the
 * pointer, "keyboard" after a key. WebKitGTK lets a control that a script focuses after a click
 * (a dialog opening with its "Close" focused) match :focus-visible; the style sheet uses the mark
 * to keep focus rings for the keyboard.
 */
export function trackInputModality(root: HTMLElement = document.documentElement): () => void {
  const onPointer = () => root.setAttribute("data-input", "pointer");
  const onKey = () => root.setAttribute("data-input", "keyboard");
  window.addEventListener("pointerdown", onPointer, true);
  window.addEventListener("keydown", onKey, true);
  return () => {
    window.removeEventListener("pointerdown", onPointer, true);
    window.removeEventListener("keydown", onKey, true);
  };
}

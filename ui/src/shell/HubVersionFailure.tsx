import { useState, type KeyboardEvent } from "react";

/**
 * A failed check or install in the status bar. Said as it appears. A long message is cut to keep
 * the bar one line: the keyboard reaches it, and while it has focus its whole text is drawn above
 * the bar (a title shows only to a pointer resting on it). The drawn copy is no text of the page,
 * so nothing reads it twice.
 */
export function HubVersionFailure({ message }: { message: string }) {
  // The drawn copy covers part of the page (a card's buttons): Escape puts it away without moving
  // focus, and it is drawn again at the next focus.
  const [putAway, setPutAway] = useState(false);

  function onKeyDown(event: KeyboardEvent<HTMLSpanElement>) {
    if (event.key !== "Escape" || putAway) return;
    // The key was for this copy alone: the menus and the Preferences window listen for Escape on
    // the document and must not hear it.
    event.preventDefault();
    event.stopPropagation();
    setPutAway(true);
  }

  return (
    <>
      <span
        className="pending hub-version-error"
        role="alert"
        tabIndex={0}
        title={message}
        onKeyDown={onKeyDown}
        onBlur={() => setPutAway(false)}
      >
        {message}
      </span>
      {!putAway && <span className="hub-version-error-whole" aria-hidden="true" data-text={message} />}
    </>
  );
}

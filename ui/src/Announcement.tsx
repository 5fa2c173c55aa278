import { useState } from "react";

/**
 * One line told to assistive technology, inside a live region. Every new text is a new
 * paragraph, keyed by how often the text has changed: WebKitGTK signals an element inserted into
 * a live region but not text changed inside one, so a screen reader in the application's window
 * heard nothing of a changed line. A paragraph, because an inserted span or bare text is folded
 * into its parent there and signals nothing either. The same text drawn again stays the same
 * element and is not told twice; an empty text is no element.
 */
export function Announcement({ text }: { text: string }) {
  const [line, setLine] = useState({ text, changes: 0 });
  if (line.text !== text) setLine({ text, changes: line.changes + 1 });
  return text === "" ? null : <p key={line.changes}>{text}</p>;
}

/**
 * A polite live region, not drawn, with one `Announcement` per line, each under its own key. It
 * stays in place while its lines come and go, so that their first words are heard too.
 */
export function PoliteAnnouncer({ lines }: { lines: readonly (readonly [key: string, text: string])[] }) {
  return (
    <div className="visually-hidden" aria-live="polite">
      {lines.map(([key, text]) => (
        <Announcement key={key} text={text} />
      ))}
    </div>
  );
}

import { Fragment } from "react";

// "12.3 MB", "1.23 GB": an amount and its unit, as the size formatters write them.
const AMOUNT = /\d+(?:\.\d+)? [MG]B/g;

/** A text with sizes in it; each size is kept on one line, the rest wraps as usual. */
export function SizeText({ text }: { text: string }) {
  const parts: (string | { size: string })[] = [];
  let last = 0;
  for (const match of text.matchAll(AMOUNT)) {
    if (match.index > last) parts.push(text.slice(last, match.index));
    parts.push({ size: match[0] });
    last = match.index + match[0].length;
  }
  if (last < text.length) parts.push(text.slice(last));
  return (
    <>
      {parts.map((part, index) =>
        typeof part === "string" ? (
          <Fragment key={index}>{part}</Fragment>
        ) : (
          <span key={index} className="size-amount">
            {part.size}
          </span>
        ),
      )}
    </>
  );
}

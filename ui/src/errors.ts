import type { ErrorKind } from "./records.generated";

// What views handle: a command's error as the native side writes it (HubError), or a framework
// refusal or script failure under the kind "internal".
export interface HubErrorValue {
  kind: ErrorKind | string;
  message: string;
}

export const FALLBACK_MESSAGE = "Something went wrong. Please try again.";

// Views only ever handle {kind, message}. A command error already has that shape; a framework
// refusal arrives as plain text; anything else (an exception, an empty text) gets the fallback.
export function normalizeError(value: unknown): HubErrorValue {
  if (hasKindAndMessage(value)) return value;
  return {
    kind: "internal",
    message: typeof value === "string" && value.length > 0 ? value : FALLBACK_MESSAGE,
  };
}

function hasKindAndMessage(value: unknown): value is HubErrorValue {
  return typeof value === "object" && value !== null && "kind" in value && "message" in value;
}

/**
 * A failure as a log line says it: a command error's kind and message, an exception's name and
 * message, any other object as JSON. Plain string conversion would write "[object Object]".
 */
export function describeError(value: unknown): string {
  if (hasKindAndMessage(value)) return `${String(value.kind)}: ${String(value.message)}`;
  if (value instanceof Error) return String(value);
  if (typeof value === "object" && value !== null) {
    try {
      return JSON.stringify(value) ?? String(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}

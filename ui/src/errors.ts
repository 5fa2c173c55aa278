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
  if (typeof value === "object" && value !== null && "kind" in value && "message" in value) {
    return value as HubErrorValue;
  }
  return {
    kind: "internal",
    message: typeof value === "string" && value.length > 0 ? value : FALLBACK_MESSAGE,
  };
}

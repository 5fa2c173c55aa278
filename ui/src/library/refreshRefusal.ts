import { createContext } from "react";
import type { JobError } from "../downloads/types";

// How install_state and update_state say that the install record could not be parsed and was
// moved aside; every later read finds no record, so this refusal comes once and must be shown.
const DAMAGED_RECORD = "The record of what is installed could not be read";

export function isDamagedRecordRefusal(error: JobError): boolean {
  return error.message.includes(DAMAGED_RECORD);
}

/** Where a card hands the refusals of its refreshes; the library shows the ones that matter. */
export const RefreshRefusalContext = createContext<(error: JobError) => void>(() => undefined);

import { createContext } from "react";
import type { JobError } from "../downloads/types";

// How install_state and update_state say that the install record could not be parsed and was
// moved aside; every later read finds no record, so this refusal comes once and must be shown.
const DAMAGED_RECORD = "The record of what is installed could not be read";

export function isDamagedRecordRefusal(error: JobError): boolean {
  return error.message.includes(DAMAGED_RECORD);
}

/** Where a card tells the library how its refreshes went; the library shows what matters. */
export interface RefreshOutcomes {
  /** Called as an install_state read starts; the ticket goes with its outcome. */
  reading(): number;
  /** The read listed the product: the install record reads again. */
  recorded(ticket: number): void;
  /** A refresh was refused. */
  refused(error: JobError): void;
}

export const RefreshOutcomeContext = createContext<RefreshOutcomes>({
  reading: () => 0,
  recorded: () => undefined,
  refused: () => undefined,
});

import { useCallback, useState } from "react";
import { jobAnnouncement } from "../downloads/jobAnnouncement";
import type { InstallJob } from "../downloads/types";

/**
 * What a card's live region tells: its job's latest state, or that the product was uninstalled,
 * whichever came last. A finished install keeps its job's "done" after an uninstall, so the
 * uninstall is told in its place until the job's own words change (a new job starts, or the job
 * is cleared).
 */
export function useCardAnnouncement(name: string, job: InstallJob | undefined): [told: string, tellUninstalled: () => void] {
  const jobText = job ? jobAnnouncement(job) : "";
  const [told, setTold] = useState({ jobText, text: jobText });
  if (told.jobText !== jobText) setTold({ jobText, text: jobText });
  const tellUninstalled = useCallback(() => setTold((now) => ({ ...now, text: `${name}: uninstalled` })), [name]);
  return [told.text, tellUninstalled];
}

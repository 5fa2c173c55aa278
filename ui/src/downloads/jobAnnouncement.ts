import type { InstallJob } from "./types";

/** Progress is told to assistive technology in steps this many percent apart. */
export const ANNOUNCED_STEP = 25;

/** The share of a download received, rounded down to a whole step. */
export function announcedPercent(received: number, total: number): number {
  if (total <= 0) return 0;
  const percent = Math.floor((Math.min(received, total) / total) * 100);
  return percent - (percent % ANNOUNCED_STEP);
}

/**
 * What a screen reader is told of a job: its state and, while it downloads, a coarse step. The
 * text changes only when one of those changes, never with each progress event.
 */
export function jobAnnouncement(job: InstallJob): string {
  const what = job.component === "factory_library" ? `${job.name} factory library` : job.name;
  switch (job.stage) {
    case "downloading":
      return job.total > 0 ? `${what}: downloading, ${announcedPercent(job.received, job.total)}%` : `${what}: downloading`;
    case "verifying":
      return `${what}: verifying`;
    case "installing":
      return `${what}: installing`;
    case "done":
      return `${job.name}: done`;
    case "failed":
      return job.error ? `${job.name}: failed. ${job.error.message}` : `${job.name}: failed`;
  }
}

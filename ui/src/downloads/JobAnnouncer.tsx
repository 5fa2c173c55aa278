import { PoliteAnnouncer } from "../Announcement";
import { jobAnnouncement } from "./jobAnnouncement";
import type { InstallJob } from "./types";

/** The Downloads view's live region: a line per job that tells its changes of state. */
export function JobAnnouncer({ jobs }: { jobs: readonly InstallJob[] }) {
  return <PoliteAnnouncer lines={jobs.map((job) => [job.slug, jobAnnouncement(job)] as const)} />;
}

import { jobAnnouncement } from "./jobAnnouncement";
import type { InstallJob } from "./types";

/**
 * A polite live region, not drawn, that tells a job's changes of state. It stays in place while
 * jobs come and go, so that its first words are heard too.
 */
export function JobAnnouncer({ jobs }: { jobs: readonly InstallJob[] }) {
  return (
    <div className="visually-hidden" aria-live="polite">
      {jobs.map((job) => (
        <p key={job.slug}>{jobAnnouncement(job)}</p>
      ))}
    </div>
  );
}

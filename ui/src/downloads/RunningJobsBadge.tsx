import { useDownloads } from "./DownloadsProvider";
import { runningJobCount } from "./jobs";

/**
 * The sidebar's count of unfinished install jobs; no badge at all when none runs. The polite live
 * region around it stays in place, so the count is announced as it appears and changes.
 */
export function RunningJobsBadge() {
  const { jobs } = useDownloads();
  const count = runningJobCount(jobs);
  return (
    <span className="badge-live" aria-live="polite">
      {count > 0 && (
        <span className="badge" data-numeric="">
          {count}
        </span>
      )}
    </span>
  );
}

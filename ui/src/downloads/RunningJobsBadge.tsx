import { useDownloads } from "./DownloadsProvider";
import { runningJobCount } from "./jobs";

/** The sidebar's count of unfinished install jobs; nothing at all when none runs. */
export function RunningJobsBadge() {
  const { jobs } = useDownloads();
  const count = runningJobCount(jobs);
  if (count === 0) return null;
  return (
    <span className="badge" data-numeric="">
      {count}
    </span>
  );
}

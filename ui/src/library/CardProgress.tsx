import { formatMegabytes } from "../downloads/jobStatusText";
import { ProgressBar } from "../downloads/ProgressBar";
import type { InstallJob } from "../downloads/types";
import { SizeText } from "../SizeText";

export function cardProgressText(job: InstallJob): string {
  const prefix = job.component === "factory_library" ? "Factory library — " : "";
  switch (job.stage) {
    case "downloading":
      return `${prefix}${formatMegabytes(job.received)} of ${formatMegabytes(job.total)}`;
    case "verifying":
      return `${prefix}Checking the signature…`;
    default:
      return `${prefix}Installing…`;
  }
}

/** A running job on its product card; the bar stays full after the download while it is checked and installed. */
export function CardProgress({ job }: { job: InstallJob }) {
  const text = cardProgressText(job);
  return (
    <div className="progress-wrap">
      <ProgressBar value={job.received} total={job.total} label={text} />
      <p className="pending" data-numeric="">
        <SizeText text={text} />
      </p>
    </div>
  );
}

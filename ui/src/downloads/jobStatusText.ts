import type { InstallJob } from "./types";

/** Bytes as megabytes with one decimal; never switches to gigabytes. */
export function formatMegabytes(bytes: number): string {
  return `${(bytes / 1_000_000).toFixed(1)} MB`;
}

export function jobStatusText(job: InstallJob): string {
  switch (job.stage) {
    case "downloading":
      return job.total > 0 ? `${formatMegabytes(job.received)} of ${formatMegabytes(job.total)}` : "Starting…";
    case "verifying":
      return "Checking that it is signed by ZORVA Works";
    case "installing":
      return "Putting it in place";
    case "done":
      return "Finished";
    case "failed":
      return job.error?.message ?? "Failed";
  }
}

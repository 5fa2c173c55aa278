import type { DownloadProgress } from "../records.generated";
import type { InstallJob, JobProduct } from "./types";

// Job records are never edited in place: every change is a copy under the same key, so a
// replaced record keeps its place in the listing.
export type JobMap = ReadonlyMap<string, InstallJob>;

export function newJob(product: JobProduct): InstallJob {
  return {
    slug: product.product_slug,
    name: product.product_name,
    stage: "downloading",
    component: "plugin",
    received: 0,
    total: 0,
    finished: false,
  };
}

/** Puts a fresh running record under the product's slug unless one is already running. */
export function withStartedJob(jobs: JobMap, product: JobProduct): JobMap {
  const current = jobs.get(product.product_slug);
  if (current && !current.finished) return jobs;
  const next = new Map(jobs);
  next.set(product.product_slug, newJob(product));
  return next;
}

/** Replaces the slug's record by change(record); a slug without a record is left alone. */
export function withChangedJob(
  jobs: JobMap,
  slug: string,
  change: (job: InstallJob) => InstallJob | null,
): JobMap {
  const current = jobs.get(slug);
  if (!current) return jobs;
  const changed = change(current);
  if (changed === null || changed === current) return jobs;
  const next = new Map(jobs);
  next.set(slug, changed);
  return next;
}

export function withoutFinished(jobs: JobMap): JobMap {
  const next = new Map<string, InstallJob>();
  for (const [slug, job] of jobs) if (!job.finished) next.set(slug, job);
  return next.size === jobs.size ? jobs : next;
}

/**
 * The record after one "download://progress" payload, or null when the payload is not for the
 * download this job is at (another component's download must not move it).
 */
export function jobAfterProgress(job: InstallJob, payload: DownloadProgress): InstallJob | null {
  const component = payload.component;
  if (typeof component === "string" && component !== "" && component !== job.component) return null;
  const complete = job.stage === "downloading" && payload.total > 0 && payload.received === payload.total;
  return {
    ...job,
    received: payload.received,
    total: payload.total,
    stage: complete ? "verifying" : job.stage,
  };
}

export function runningJobCount(jobs: Iterable<InstallJob>): number {
  let count = 0;
  for (const job of jobs) if (!job.finished) count += 1;
  return count;
}

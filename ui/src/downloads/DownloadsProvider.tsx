import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { api, normalizeError, onDownloadProgress } from "../api";
import { jobAfterProgress, withChangedJob, withoutFinished, withStartedJob, type JobMap } from "./jobs";
import { runInstallJob, type InstallSteps } from "./runInstallJob";
import type { InstallJob, JobProduct } from "./types";

export interface DownloadsValue {
  jobs: InstallJob[];
  byslug: JobMap;
  start(product: JobProduct, install: boolean): Promise<void>;
  clearFinished(): void;
  installed: number;
}

const DownloadsContext = createContext<DownloadsValue | null>(null);

export function useDownloads(): DownloadsValue {
  const value = useContext(DownloadsContext);
  if (value === null) throw new Error("useDownloads outside DownloadsProvider");
  return value;
}

interface Props {
  children?: ReactNode;
  onSessionEnded: () => void;
}

export function DownloadsProvider({ children, onSessionEnded }: Props) {
  const [byslug, setJobs] = useState<JobMap>(() => new Map());
  const [installed, setInstalled] = useState(0);
  // Tested and changed in the same step as a click, not at the next render, so that two clicks
  // in one instant still give one job.
  const inFlight = useRef(new Set<string>());
  const sessionEnded = useRef(onSessionEnded);
  sessionEnded.current = onSessionEnded;

  useEffect(() => {
    const subscription = onDownloadProgress((progress) => {
      setJobs((jobs) => withChangedJob(jobs, progress.product_slug, (job) => jobAfterProgress(job, progress)));
    });
    // A failed subscription is left to the page's unhandled-rejection report; jobs run without byte counts.
    return () => {
      subscription.then(
        (unsubscribe) => unsubscribe(),
        () => undefined,
      );
    };
  }, []);

  const start = useCallback(async (product: JobProduct, install: boolean) => {
    const slug = product.product_slug;
    if (inFlight.current.has(slug)) return;
    inFlight.current.add(slug);
    const change = (fn: (job: InstallJob) => InstallJob) => setJobs((jobs) => withChangedJob(jobs, slug, fn));
    setJobs((jobs) => withStartedJob(jobs, product));

    const steps: InstallSteps = {
      downloadPlugin: (s) => api.downloadProduct(s),
      downloadFactory: (s, reuse) => api.downloadFactory(s, reuse),
      install: (s, kind, sha256) => api.installProduct(s, kind, sha256),
      phase: (stage, component) =>
        change((job) => (stage === "downloading" ? { ...job, stage, component, received: 0, total: 0 } : { ...job, stage, component })),
      installed: () => setInstalled((n) => n + 1),
    };
    try {
      await runInstallJob(product, install, steps);
      change((job) => ({ ...job, stage: "done", finished: true }));
    } catch (rejection) {
      const error = normalizeError(rejection);
      if (error.kind === "session_expired") {
        sessionEnded.current();
      } else {
        change((job) => ({ ...job, stage: "failed", error, finished: true }));
      }
    } finally {
      inFlight.current.delete(slug);
    }
  }, []);

  const clearFinished = useCallback(() => setJobs(withoutFinished), []);

  const value = useMemo<DownloadsValue>(
    () => ({ jobs: [...byslug.values()], byslug, start, clearFinished, installed }),
    [byslug, start, clearFinished, installed],
  );
  return <DownloadsContext.Provider value={value}>{children}</DownloadsContext.Provider>;
}

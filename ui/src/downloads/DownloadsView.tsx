import { useRef, type MouseEvent } from "react";
import { useDownloads } from "./DownloadsProvider";
import { JobAnnouncer } from "./JobAnnouncer";
import { jobStatusText } from "./jobStatusText";
import { ProgressBar } from "./ProgressBar";
import type { InstallJob } from "./types";
import { SizeText } from "../SizeText";
import "./DownloadsView.css";

function RunningJob({ job }: { job: InstallJob }) {
  const status = jobStatusText(job);
  return (
    <li className="card">
      <div className="product">
        <h2>{job.name}</h2>
        <span className="label">{job.stage}</span>
      </div>
      <div className="progress-wrap">
        <ProgressBar value={job.stage === "downloading" ? job.received : undefined} total={job.total} label={status} />
        <p className="pending" data-numeric="">
          <SizeText text={status} />
        </p>
      </div>
    </li>
  );
}

function FinishedJob({ job }: { job: InstallJob }) {
  const failed = job.stage === "failed";
  return (
    <li className="card">
      <div className="product">
        <h2>{job.name}</h2>
        <span className="label">{failed ? "failed" : "done"}</span>
      </div>
      {failed ? (
        <p className="notice notice-error" role="alert">
          {jobStatusText(job)}
        </p>
      ) : (
        <p className="pending">{jobStatusText(job)}</p>
      )}
    </li>
  );
}

export function DownloadsView() {
  const { jobs, clearFinished } = useDownloads();
  const running = jobs.filter((job) => !job.finished);
  const finished = jobs.filter((job) => job.finished);
  const heading = useRef<HTMLHeadingElement>(null);

  // "Clear" goes with the list it clears; the view's heading keeps focus in the view.
  function clear(event: MouseEvent<HTMLButtonElement>) {
    if (event.currentTarget === document.activeElement) heading.current?.focus();
    clearFinished();
  }

  return (
    <>
      <div className="view-head">
        <h1 ref={heading} className="title" tabIndex={-1}>
          Downloads
        </h1>
        <p className="subtitle">
          Anything being fetched right now. Every download is checked against the ZORVA Works signing certificate
          before it is kept — anything that fails is deleted.
        </p>
      </div>
      <JobAnnouncer jobs={jobs} />
      {jobs.length === 0 && (
        <div className="card">
          <p className="card-title">Nothing downloading.</p>
          <p className="pending">Start one from My Products and it appears here.</p>
        </div>
      )}
      {running.length > 0 && (
        <ul className="jobs" aria-label="Running">
          {running.map((job) => (
            <RunningJob key={job.slug} job={job} />
          ))}
        </ul>
      )}
      {finished.length > 0 && (
        <>
          <div className="row between">
            <span className="label">Recent</span>
            <button type="button" className="linkish" onClick={clear}>
              Clear
            </button>
          </div>
          <ul className="jobs" aria-label="Recent">
            {finished.map((job) => (
              <FinishedJob key={job.slug} job={job} />
            ))}
          </ul>
        </>
      )}
    </>
  );
}

import { describe, expect, it } from "vitest";
import { jobAfterProgress, newJob, runningJobCount, withChangedJob, withoutFinished, withStartedJob } from "./jobs";
import type { DownloadProgress } from "../records.generated";
import { DUNE, installJob as job, VELMAR } from "../test/downloads";
import type { InstallJob } from "./types";

function progress(fields: Partial<DownloadProgress>): DownloadProgress {
  return { product_slug: "velmar", received: 0, total: 0, component: "plugin", ...fields };
}

describe("progress events", () => {
  it.each<[string, Partial<InstallJob>, Partial<DownloadProgress>, Partial<InstallJob> | null]>([
    ["moves the numbers", {}, { received: 10, total: 100 }, { stage: "downloading", received: 10, total: 100 }],
    ["a complete download turns to verifying", {}, { received: 100, total: 100 }, { stage: "verifying", received: 100, total: 100 }],
    ["total 0 changes only the numbers", {}, { received: 0, total: 0 }, { stage: "downloading", received: 0, total: 0 }],
    ["received past total is no completion", {}, { received: 101, total: 100 }, { stage: "downloading", received: 101 }],
    ["completion outside downloading leaves the stage", { stage: "installing" }, { received: 5, total: 5 }, { stage: "installing", received: 5 }],
    ["other component is ignored", { component: "factory_library" }, { component: "plugin", received: 1, total: 2 }, null],
    ["factory events move a factory download", { component: "factory_library" }, { component: "factory_library", received: 2, total: 2 }, { stage: "verifying", component: "factory_library" }],
    ["an empty component is not a mismatch", { component: "factory_library" }, { component: "", received: 1, total: 3 }, { received: 1, total: 3 }],
    ["a missing component is not a mismatch", {}, { component: undefined, received: 1, total: 3 }, { received: 1, total: 3 }],
  ])("%s", (_name, before, payload, expected) => {
    const result = jobAfterProgress(job(before), progress(payload));
    if (expected === null) expect(result).toBeNull();
    else expect(result).toMatchObject(expected);
  });

  it("an event for a slug without a job changes nothing", () => {
    const jobs = new Map([["velmar", job()]]);
    const after = withChangedJob(jobs, "other", (j) => jobAfterProgress(j, progress({ product_slug: "other", received: 1, total: 1 })));
    expect(after).toBe(jobs);
  });
});

describe("job map", () => {
  it("a start replaces a finished record in its place and leaves a running one alone", () => {
    const failed = job({ stage: "failed", finished: true, error: { kind: "server", message: "no" } });
    const running = { ...newJob(DUNE), received: 5 };
    const jobs = new Map<string, InstallJob>([
      ["velmar", failed],
      ["dune", running],
    ]);
    const started = withStartedJob(withStartedJob(jobs, VELMAR), DUNE);
    expect([...started.keys()]).toEqual(["velmar", "dune"]);
    expect(started.get("velmar")).toEqual(job());
    expect(started.get("dune")).toBe(running);
    expect(jobs.get("velmar")).toBe(failed);
  });

  it("clearFinished keeps running jobs and a slug started again goes last", () => {
    const jobs = new Map<string, InstallJob>([
      ["velmar", job({ stage: "done", finished: true })],
      ["dune", newJob(DUNE)],
      ["keys", { ...newJob({ product_slug: "keys", product_name: "Keys", kind: "instrument" }), stage: "failed", finished: true }],
    ]);
    const cleared = withoutFinished(jobs);
    expect([...cleared.keys()]).toEqual(["dune"]);
    expect([...withStartedJob(cleared, VELMAR).keys()]).toEqual(["dune", "velmar"]);
    expect(withoutFinished(cleared)).toBe(cleared);
  });

  it("counts only unfinished jobs", () => {
    expect(
      runningJobCount([
        job({ stage: "downloading" }),
        job({ stage: "verifying" }),
        job({ stage: "installing" }),
        job({ stage: "done", finished: true }),
        job({ stage: "failed", finished: true }),
      ]),
    ).toBe(3);
    expect(runningJobCount([])).toBe(0);
  });
});

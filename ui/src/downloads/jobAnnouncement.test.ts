import { describe, expect, it } from "vitest";
import { jobAfterProgress } from "./jobs";
import { announcedPercent, jobAnnouncement } from "./jobAnnouncement";
import { installJob } from "../test/downloads";
import type { InstallJob } from "./types";

describe("announcedPercent", () => {
  it.each([
    [0, 0, 0],
    [5, 0, 0],
    [0, 100, 0],
    [24, 100, 0],
    [25, 100, 25],
    [74, 100, 50],
    [99, 100, 75],
    [100, 100, 100],
    [150, 100, 100],
  ])("%d of %d bytes tell %d%%", (received, total, percent) => {
    expect(announcedPercent(received, total)).toBe(percent);
  });
});

describe("jobAnnouncement", () => {
  it.each<[Partial<InstallJob>, string]>([
    [{}, "Velmar: downloading"],
    [{ received: 300_000_000, total: 1_000_000_000 }, "Velmar: downloading, 25%"],
    [{ component: "factory_library", received: 1, total: 2 }, "Velmar factory library: downloading, 50%"],
    [{ stage: "verifying", received: 2, total: 2 }, "Velmar: verifying"],
    [{ stage: "installing", component: "factory_library" }, "Velmar factory library: installing"],
    [{ stage: "installing" }, "Velmar: installing"],
    [{ stage: "done", finished: true }, "Velmar: done"],
    [{ stage: "failed", finished: true, error: { kind: "untrusted", message: "Not signed." } }, "Velmar: failed. Not signed."],
    [{ stage: "failed", finished: true }, "Velmar: failed"],
  ])("%o is told as %s", (fields, text) => {
    expect(jobAnnouncement(installJob(fields))).toBe(text);
  });

  // A gigabyte arrives in about 3,800 events of 262,144 bytes; the told text changes a handful of times.
  it("changes only at coarse steps over a whole download", () => {
    const total = 1_000_000_000;
    const told: string[] = [];
    let current: InstallJob = installJob();
    for (let received = 0; ; received = Math.min(total, received + 262_144)) {
      current = jobAfterProgress(current, { product_slug: "velmar", component: "plugin", received, total }) ?? current;
      const text = jobAnnouncement(current);
      if (told.at(-1) !== text) told.push(text);
      if (received === total) break;
    }
    expect(told).toEqual([
      "Velmar: downloading, 0%",
      "Velmar: downloading, 25%",
      "Velmar: downloading, 50%",
      "Velmar: downloading, 75%",
      "Velmar: verifying",
    ]);
  });
});

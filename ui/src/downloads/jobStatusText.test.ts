import { describe, expect, it } from "vitest";
import { formatMegabytes, jobStatusText } from "./jobStatusText";
import { installJob } from "../test/downloads";
import type { InstallJob } from "./types";

describe("formatMegabytes", () => {
  it.each([
    [0, "0.0 MB"],
    [49_999, "0.0 MB"],
    [50_000, "0.1 MB"],
    [12_345_678, "12.3 MB"],
    [1_500_000_000, "1500.0 MB"],
    [1_536_400_000, "1536.4 MB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(formatMegabytes(bytes)).toBe(text);
  });
});

describe("jobStatusText", () => {
  it.each<[Partial<InstallJob>, string]>([
    [{ received: 12_300_000, total: 45_600_000 }, "12.3 MB of 45.6 MB"],
    [{ received: 0, total: 1_500_000_000 }, "0.0 MB of 1500.0 MB"],
    [{ received: 0, total: 0 }, "Starting…"],
    [{ stage: "verifying", total: 5 }, "Checking that it is signed by ZORVA Works"],
    [{ stage: "installing" }, "Putting it in place"],
    [{ stage: "done", finished: true }, "Finished"],
    [{ stage: "failed", finished: true, error: { kind: "untrusted", message: "Not signed." } }, "Not signed."],
    [{ stage: "failed", finished: true }, "Failed"],
  ])("%j reads %s", (fields, text) => {
    expect(jobStatusText(installJob(fields))).toBe(text);
  });
});

import { describe, expect, it } from "vitest";
import { formatSize } from "./formatSize";

describe("formatSize", () => {
  it.each([
    [0, "0.0 MB"],
    [52_400_000, "52.4 MB"],
    [999_949_999, "999.9 MB"],
    [999_960_000, "1000.0 MB"],
    [1_000_000_000, "1.00 GB"],
    [1_234_567_890, "1.23 GB"],
    [12_999_000_000, "13.00 GB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

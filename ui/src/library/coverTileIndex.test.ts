import { describe, expect, it } from "vitest";
import { coverMark, coverTileIndex } from "./coverTileIndex";

describe("coverTileIndex", () => {
  it.each([
    ["ab", 7],
    ["a", 3],
    ["", 0],
    ["zorva", 3],
    ["dune_keys", 6],
    // One code point, not two UTF-16 halves (which would give tile 8).
    ["😀", 11],
  ])("%j gets tile %d", (slug, tile) => {
    expect(coverTileIndex(slug)).toBe(tile);
  });

  it("stays within the twelve tiles", () => {
    for (let n = 0; n < 2000; n++) {
      const tile = coverTileIndex(`p_${n.toString(36)}`);
      expect(tile).toBeGreaterThanOrEqual(0);
      expect(tile).toBeLessThan(12);
    }
  });
});

describe("coverMark", () => {
  it.each([
    ["x", "X"],
    ["deep", "DE"],
    ["Dune Keys", "DU"],
    ["ö-series", "Ö-"],
    ["😀😁x", "😀😁"],
  ])("%j is marked %j", (name, mark) => {
    expect(coverMark(name)).toBe(mark);
  });
});

export const COVER_TILE_COUNT = 12;

/** Which of the twelve colour tiles a slug gets: a small string hash folded onto 0..359, in steps of 30. */
export function coverTileIndex(slug: string): number {
  let h = 0;
  for (const character of slug) h = (h * 31 + (character.codePointAt(0) ?? 0)) % 360;
  return Math.floor(h / 30);
}

/** The tile's mark: the first two characters of the name, upper-cased. */
export function coverMark(name: string): string {
  return Array.from(name).slice(0, 2).join("").toUpperCase();
}

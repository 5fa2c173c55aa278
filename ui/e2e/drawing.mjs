// Helpers for checking what a page draws: its pixels around an element, how much two drawings
// differ, the colour at a point, and waiting for the next frames to be drawn.

import assert from "node:assert/strict";
import { cropImage, decodePng } from "./png.mjs";

/** Resolves after two more frames, so layout, style changes and focus have been drawn. */
export const nextFrames = (page) =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

/** The pixels of the page around `box`, `margin` pixels wider on every side. */
export async function pixelsAround(page, box, margin = 6) {
  const image = decodePng(await page.screenshot());
  return cropImage(image, { x: box.x - margin, y: box.y - margin, width: box.width + 2 * margin, height: box.height + 2 * margin });
}

/** The share of pixels that differ by more than `trace` in a channel between two images of one size. */
export function differingShare(a, b, trace = 8) {
  assert.equal(a.data.length, b.data.length, "images of one size");
  let differing = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (Math.max(...[0, 1, 2].map((c) => Math.abs(a.data[i + c] - b.data[i + c]))) > trace) differing += 1;
  }
  return differing / (a.data.length / 4);
}

/** [r, g, b] of the pixel at (x, y) of an image. */
export function colourAt(image, x, y) {
  const at = (Math.floor(y) * image.width + Math.floor(x)) * 4;
  return [...image.data.subarray(at, at + 3)];
}

/** [r, g, b] of a "#rgb" or "#rrggbb" custom property of the page's palette (the build shortens some). */
export async function paletteColour(page, name) {
  const hex = await page.evaluate((n) => getComputedStyle(document.documentElement).getPropertyValue(n).trim(), name);
  assert.match(hex, /^#([0-9a-f]{3}|[0-9a-f]{6})$/i, `${name} is a colour (${JSON.stringify(hex)})`);
  const digits = hex.length === 4 ? [...hex.slice(1)].map((digit) => digit + digit) : [1, 3, 5].map((at) => hex.slice(at, at + 2));
  return digits.map((pair) => parseInt(pair, 16));
}

export const sameColour = (a, b, tolerance = 2) => a.every((value, i) => Math.abs(value - b[i]) <= tolerance);

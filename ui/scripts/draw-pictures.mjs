// Draws the three pictures of the product library into src/assets/. Run by hand when the
// drawings change (node scripts/draw-pictures.mjs); the results are committed.
// Chromium renders the vector drawings; ImageMagick writes the final JPEG and 8-bit RGB PNG.

import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const assets = fileURLToPath(new URL("../src/assets/", import.meta.url));

function wave(width, height, { amplitude, period, phase, y0, steps = 400 }) {
  const points = [];
  for (let i = 0; i <= steps; i++) {
    const x = (width * i) / steps;
    const envelope = Math.sin((Math.PI * i) / steps);
    const y = y0 + amplitude * envelope * Math.sin((2 * Math.PI * x) / period + phase);
    points.push(`${x.toFixed(1)},${y.toFixed(1)}`);
  }
  return points.join(" ");
}

function makerCover(size) {
  const rings = Array.from({ length: 9 }, (_, i) => {
    const r = 120 + i * 58;
    const opacity = (0.85 - i * 0.08).toFixed(2);
    return `<circle cx="${size / 2}" cy="${size / 2}" r="${r}" fill="none" stroke="#ffa14f" stroke-opacity="${opacity}" stroke-width="${10 - i}"/>`;
  }).join("");
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${size} ${size}">
  <defs>
    <radialGradient id="g" cx="50%" cy="45%" r="70%">
      <stop offset="0" stop-color="#3a2410"/><stop offset="0.55" stop-color="#1a1a1c"/><stop offset="1" stop-color="#0b0b0c"/>
    </radialGradient>
  </defs>
  <rect width="${size}" height="${size}" fill="url(#g)"/>
  ${rings}
  <g fill="none" stroke="#ffd08a" stroke-width="34" stroke-linecap="round" stroke-linejoin="round">
    <path d="M470 480 H784 L470 774 H784"/>
  </g>
</svg>`;
}

function instrumentCover(width, height) {
  const lines = Array.from({ length: 14 }, (_, i) =>
    `<polyline fill="none" stroke="${i % 3 === 0 ? "#ffd08a" : "#ffa14f"}" stroke-opacity="${(0.25 + (i % 5) * 0.12).toFixed(2)}" stroke-width="${2 + (i % 4)}" points="${wave(width, height, {
      amplitude: 90 + i * 14,
      period: 520 + i * 37,
      phase: i * 0.7,
      y0: height / 2,
    })}"/>`,
  ).join("");
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#1d1410"/><stop offset="0.5" stop-color="#2b1a0d"/><stop offset="1" stop-color="#0e0e10"/>
    </linearGradient>
    <radialGradient id="glow" cx="62%" cy="50%" r="45%">
      <stop offset="0" stop-color="#ffa14f" stop-opacity="0.35"/><stop offset="1" stop-color="#ffa14f" stop-opacity="0"/>
    </radialGradient>
  </defs>
  <rect width="${width}" height="${height}" fill="url(#sky)"/>
  <rect width="${width}" height="${height}" fill="url(#glow)"/>
  ${lines}
</svg>`;
}

// The wordmark "VELMAR" drawn as strokes, so it needs no font.
const WORDMARK = `<svg xmlns="http://www.w3.org/2000/svg" width="452" height="96" viewBox="0 0 452 96" fill="none" stroke="#ffd08a" stroke-width="9" stroke-linecap="round" stroke-linejoin="round"><title>Velmar</title><path d="M12 14 38 82 64 14"/><path d="M132 14H90v68h42M90 48h34"/><path d="M158 14v68h40"/><path d="M224 82V14l32 44 32-44v68"/><path d="M314 82 340 14l26 68M324 58h32"/><path d="M392 82V14h26a18 18 0 0 1 0 36h-26M418 50l22 32"/></svg>
`;

async function render(browser, svg, width, height, out) {
  const page = await browser.newPage({ viewport: { width, height } });
  await page.setContent(`<html><body style="margin:0">${svg}</body></html>`);
  await page.screenshot({ path: out, clip: { x: 0, y: 0, width, height } });
  await page.close();
}

const work = mkdtempSync(join(tmpdir(), "pictures-"));
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
try {
  await render(browser, makerCover(1254), 1254, 1254, join(work, "maker.png"));
  await render(browser, instrumentCover(2172, 724), 2172, 724, join(work, "instrument.png"));
  execFileSync("convert", [join(work, "maker.png"), "-strip", "-quality", "88", join(assets, "zorva-cover.jpg")]);
  execFileSync("convert", [join(work, "instrument.png"), "-strip", "-depth", "8", `PNG24:${join(assets, "velmar-cover.png")}`]);
  writeFileSync(join(assets, "velmar-wordmark.svg"), WORDMARK);
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}

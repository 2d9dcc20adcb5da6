// Measures a page of linebase view by hand (not part of the tests): its size
// against the bases it shows, the time it takes to open, and the frame
// times of a pan dragged with the mouse at several zooms.
//
//   node tests/browser/measure_view.mjs PAGE.html [BASE ...]
//
// BASE names the bases the page was made of (BASE.NDX and BASE.LSF), to
// tell the size of the page as a multiple of theirs.

import fs from 'node:fs';
import { launch, loadView, openPage } from './browser.mjs';

const [file, ...bases] = process.argv.slice(2);
if (!file) {
  console.error('usage: node tests/browser/measure_view.mjs PAGE.html [BASE ...]');
  process.exit(2);
}

const megabytes = bytes => (bytes / 1e6).toFixed(1) + ' MB';
const pageBytes = fs.statSync(file).size;
console.log(`page ${file}: ${megabytes(pageBytes)}`);
if (bases.length) {
  const baseBytes = bases.reduce((sum, base) => sum + fs.statSync(base + '.NDX').size + fs.statSync(base + '.LSF').size, 0);
  console.log(`bases ${bases.join(', ')}: ${megabytes(baseBytes)}; the page is ${(pageBytes / baseBytes).toFixed(2)} times their size`);
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = q => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, 95% ${at(0.95).toFixed(1)} ms, longest ${sorted[sorted.length - 1].toFixed(1)} ms (${values.length})`;
}

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

const { browser, close } = await launch();
try {
  const { page, problems } = await openPage(browser, 1400, 900);
  const wall = await loadView(page, file, 180000);
  const timings = await page.evaluate(() => window.lineView.timings);
  console.log(`open: ${wall} ms from the start of the navigation to the first drawing ` +
    `(in the page: script from ${timings.script.toFixed(0)} ms, data decoded at ${timings.loaded.toFixed(0)} ms, ` +
    `first drawing done at ${timings.drawn.toFixed(0)} ms)`);
  const canvas = await page.$('#canvas');
  const box = await canvas.boundingBox();
  const cx = box.x + box.width / 2, cy = box.y + box.height / 2;
  for (const zoom of [1, 4, 16, 64, 256]) {
    await page.evaluate(() => window.lineView.fit());
    await sleep(200);
    if (zoom > 1) {
      await page.mouse.move(cx, cy);
      await page.mouse.wheel({ deltaY: -Math.log(zoom) / 0.002 });
      await sleep(500);  // the first drawing of a level builds it
    }
    await page.evaluate(() => {
      window.measuredFrames = [];
      window.measuring = true;
      const stamp = time => {
        window.measuredFrames.push(time);
        if (window.measuring) requestAnimationFrame(stamp);
      };
      requestAnimationFrame(stamp);
      window.renderCount = window.lineView.frames.length;
    });
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    for (let step = 1; step <= 90; step++) {
      await page.mouse.move(cx + 6 * step, cy + 3 * step);
      await sleep(16);
    }
    await page.mouse.up();
    const { stamps, renders, last } = await page.evaluate(() => {
      window.measuring = false;
      return {
        stamps: window.measuredFrames,
        renders: window.lineView.frames.slice(window.renderCount),
        last: window.lineView.lastFrame(),
      };
    });
    const intervals = stamps.slice(1).map((t, i) => t - stamps[i]);
    console.log(`pan at ${zoom} times the whole (drawn while dragged: ${last.details.join(', ')}; ${last.segments} segments${last.dots ? ', ' + last.dots : ''}):`);
    console.log(`  frame to frame: ${summary(intervals)}`);
    console.log(`  drawing (script): ${summary(renders)}`);
  }
  if (problems.length) console.log('problems:\n  ' + problems.join('\n  '));
} finally {
  await close();
}

// A picture of a page of linebase view in headless Chromium, as the user
// guide shows one: the page at the given size, a line of BEFORE gone to
// (and picked) when given, the pointer over the map.
//
//   node tests/browser/screenshot.mjs PAGE.html OUT.png [WIDTH HEIGHT [LINE]]

import { launch, loadView, openPage } from './browser.mjs';

const [file, out, width = '1100', height = '640', line] = process.argv.slice(2);
if (!file || !out) {
  console.error('usage: node tests/browser/screenshot.mjs PAGE.html OUT.png [WIDTH HEIGHT [LINE]]');
  process.exit(2);
}
const { browser, close } = await launch();
try {
  const { page, problems } = await openPage(browser, Number(width), Number(height));
  await loadView(page, file);
  if (line) await page.evaluate(number => window.lineView.goToLine(number), line);
  const map = await (await page.$('#canvas')).boundingBox();
  await page.mouse.move(map.x + map.width * 0.4, map.y + map.height * 0.4);
  await page.waitForFunction(() => window.lineView.resting());
  await page.evaluate(() => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done))));
  await page.screenshot({ path: out });
  if (problems.length > 0) {
    console.error(problems.join('\n'));
    process.exitCode = 1;
  }
} finally {
  await close();
}

// The page of linebase view in headless Chromium: the sample bases thinned
// by both filters, each run's page opened and worked as a user would, its
// figures checked against compare's, and the page of one base alone.
//
//   node view_test.mjs LINEBASE BORVEN TAKVUR MAKE_SAMPLE

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium, launch, loadView, Missing, openPage } from './browser.mjs';

const [linebase, borven, takvur, makeSample] = process.argv.slice(2).map(program => path.resolve(program));
if (process.argv.length !== 6) {
  console.error('usage: node view_test.mjs LINEBASE BORVEN TAKVUR MAKE_SAMPLE');
  process.exit(2);
}

// What the machine lacks fails the tests at once, with what to do.
try {
  findChromium();
  await import('puppeteer-core');
} catch (error) {
  console.error('the browser tests cannot run: ' +
    (error instanceof Missing ? error.message : 'puppeteer-core is not installed in tests/browser: run scripts/setup'));
  process.exit(1);
}

const WIDTH = 1200, HEIGHT = 800;
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'linebase-view-test-'));
const run = (program, args, input) => execFileSync(program, args, { cwd: folder, input, encoding: 'utf8' });

// A line of a base as dump writes it: its code and points as x, y
// (longitude, latitude).
function dumpLine(base, line, map) {
  const text = run(linebase, ['dump', base, '--lines', String(line)]);
  const [, code, count] = text.match(/^line \d+: code (\S+),.* (\d+) points$/m);
  const points = text.split('\n').filter(row => /^\d+ /.test(row)).map(row => {
    const [, first, second] = row.split(' ').map(Number);
    return map ? [second, first] : [first, second];
  });
  assert.equal(points.length, Number(count));
  return { code, points };
}

// The rows of compare's text table of lines and points: code to kept share
// (the first share, or "-", after the counts).
function keptShares(text) {
  const lines = text.split('\n');
  const head = lines.findIndex(row => row.startsWith('code  kind'));
  const shares = {};
  for (const row of lines.slice(head + 1)) {
    const words = row.trim().split(/\s+/);
    shares[words[0]] = words.find((word, i) => i > 0 && (word.endsWith('%') || word === '-'));
    if (words[0] === 'all') break;
  }
  return shares;
}

const samples = [
  { name: 'drawing base', before: 'COAST', after: 'COAST2', map: false, options: [],
    answers: 'COAST\nCOAST2\n2\n-1\n', filter: () => borven },
  { name: 'map base', before: 'KCOAST', after: 'KCOAST2', map: true,
    options: ['--projection', 'TMKM.PRM', '--tolerance', '200'],
    answers: 'KCOAST\nKCOAST2\nTMKM.PRM\n200\n-1\n', filter: () => takvur },
];

let browser = null;
let closeBrowser = async () => {};

before(async () => {
  run(makeSample, [folder]);
  for (const sample of samples) {
    run(sample.filter(), [], sample.answers);
    sample.page = path.join(folder, sample.before + '.html');
    assert.equal(run(linebase, ['view', sample.before, sample.after, sample.page, ...sample.options]), `view ${sample.page}\n`);
    sample.json = JSON.parse(run(linebase, ['compare', sample.before, sample.after, '--json', ...sample.options]));
    sample.text = run(linebase, ['compare', sample.before, sample.after, ...sample.options]);
    // Line 4 is a copied line, alone at the top: a vertex in its middle.
    sample.line4 = dumpLine(sample.before, 4, sample.map);
    sample.known = sample.line4.points[Math.floor(sample.line4.points.length / 2)];
  }
  ({ browser, close: closeBrowser } = await launch());
});

after(async () => {
  await closeBrowser();
  fs.rmSync(folder, { recursive: true, force: true });
});

// ---- in the page ----

// Until the view rests and is drawn in full.
async function settle(page) {
  await page.waitForFunction(() => window.lineView.resting(), { timeout: 10000 });
  await page.evaluate(() => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done))));
}
const pagePoint = (page, [x, y]) => page.evaluate((x, y) => window.lineView.pagePointOf(x, y), x, y);
const view = page => page.evaluate(() => window.lineView.view());

// The colour of the canvas at a point of the page, copied to a canvas of
// the test's own to be read.
async function pixel(page, at) {
  return page.evaluate(({ x, y }) => {
    const canvas = document.getElementById('canvas');
    const rect = canvas.getBoundingClientRect();
    const ratio = canvas.width / rect.width;
    const probe = document.createElement('canvas');
    probe.width = probe.height = 1;
    const context = probe.getContext('2d', { willReadFrequently: true });
    context.drawImage(canvas, Math.floor((x - rect.left) * ratio), Math.floor((y - rect.top) * ratio), 1, 1, 0, 0, 1, 1);
    const data = context.getImageData(0, 0, 1, 1).data;
    return [data[0], data[1], data[2]];
  }, at);
}
const isBackground = colour => colour.every(channel => channel === 255);
function assertColour(colour, hex, what) {
  const expected = [1, 3, 5].map(i => parseInt(hex.slice(i, i + 2), 16));
  assert.ok(colour.every((channel, i) => Math.abs(channel - expected[i]) <= 12), `${what}: ${colour} is not ${hex}`);
}
// What the canvas shows (not the controls over it), as a PNG data URL.
const canvasShot = page => page.evaluate(() => document.getElementById('canvas').toDataURL());
function near(actual, expected, what) {
  assert.ok(Math.abs(actual.x - expected.x) <= 1 && Math.abs(actual.y - expected.y) <= 1,
    `${what}: at ${actual.x}, ${actual.y}, not ${expected.x}, ${expected.y}`);
}
async function canvasMiddle(page) {
  const box = await (await page.$('#canvas')).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}
async function info(page) {
  return page.$$eval('#info [data-field]', cells => Object.fromEntries(cells.map(cell => [cell.dataset.field, cell.textContent])));
}
async function tableRows(page, id) {
  return page.$$eval(`#${id} tr[data-code]`, rows => rows.map(row => Object.fromEntries(
    [...row.querySelectorAll('td[data-field]')].map(cell => {
      const link = cell.querySelector('a');
      return [cell.dataset.field, { text: cell.textContent, x: link?.dataset.x, y: link?.dataset.y }];
    }))));
}

function sameDistance(shown, value, what) {
  if (value === null) {
    assert.equal(shown, '-', what);
    return;
  }
  assert.ok(Math.abs(Number(shown) - value) <= 5e-6 * Math.abs(value), `${what}: ${shown} is not ${value}`);
}

for (const sample of samples) {
  describe(`the view of a run on the ${sample.name}`, () => {
    let page, problems, fitted;

    before(async () => {
      ({ page, problems } = await openPage(browser, WIDTH, HEIGHT));
      await loadView(page, sample.page);
      await settle(page);
      fitted = await view(page);
    });
    after(() => page.close());

    test('opens with no console error and asks nothing of the network', () => {
      assert.deepEqual(problems, []);
    });

    test("shows compare's counts and report", async () => {
      const { json } = sample;
      const entries = [...json.codes, { ...json.all, code: 'all' }];
      const shares = keptShares(sample.text);
      const counts = await tableRows(page, 'counts');
      assert.equal(counts.length, entries.length);
      const deviations = await tableRows(page, 'deviations');
      assert.equal(deviations.length, entries.length);
      const xName = sample.map ? 'longitude' : 'x', yName = sample.map ? 'latitude' : 'y';
      entries.forEach((entry, i) => {
        const code = String(entry.code);
        const what = `code ${code}`;
        const row = counts[i];
        assert.equal(row.code.text, code, what);
        for (const field of ['lines_before', 'lines_after', 'points_before', 'points_after']) {
          assert.equal(Number(row[field].text), entry[field], `${what} ${field}`);
        }
        if (code !== 'all') assert.equal(row.kind.text, entry.kind, what);
        assert.equal(row.kept.text, shares[code], `${what} kept`);
        const deviation = deviations[i];
        assert.equal(deviation.code.text, code, what);
        for (const field of ['dropped', 'crossings', 'crossings_within_a_line']) {
          assert.equal(Number(deviation[field].text), entry[field], `${what} ${field}`);
        }
        if (json.tolerance !== null) {
          assert.equal(Number(deviation.beyond_tolerance.text), entry.beyond_tolerance, `${what} beyond`);
        }
        if (sample.map) assert.equal(row.unthinned.text, entry.kind === 'copied' ? '-' : String(entry.unthinned), what);
        if (entry.kind === 'piece' || code === 'all') {
          assert.equal(row.rings.text, `${entry.rings_under_four_points} of ${entry.rings}`, `${what} rings`);
        }
        sameDistance(deviation.largest.text, entry.largest, `${what} largest`);
        sameDistance(deviation.median.text, entry.median, `${what} median`);
        if (entry.largest_at) {
          assert.match(deviation.largest_at.text, new RegExp(`^line ${entry.largest_at.line}\\b.*, point ${entry.largest_at.point}$`), what);
          assert.equal(Number(deviation.largest_at.x), entry.largest_at[xName], what);
          assert.equal(Number(deviation.largest_at.y), entry.largest_at[yName], what);
        } else {
          assert.equal(deviation.largest_at.text, '-', what);
        }
      });
      const heading = await page.$eval('#crossings-head', head => Number(head.dataset.count));
      assert.equal(heading, json.crossings.count);
      const links = await page.$$eval('#crossings a', list => list.map(link => [Number(link.dataset.x), Number(link.dataset.y)]));
      assert.equal(links.length, json.crossings.count);
      assert.ok(links.length > 0);
      json.crossings.first.forEach((crossing, i) => assert.deepEqual(links[i], [crossing[xName], crossing[yName]]));
    });

    test('a zoom and a pan change the drawing, and the known line stays drawn where it is', async () => {
      const known = await pagePoint(page, sample.known);
      assert.ok(!isBackground(await pixel(page, known)), 'the known line is drawn');
      const first = await canvasShot(page);
      // The wheel zooms about the pointer (at whole pixels, as the events
      // tell it): the known point moves away from it by the zoom.
      const pointer = { x: Math.round(known.x), y: Math.round(known.y) };
      await page.mouse.move(pointer.x, pointer.y);
      await page.mouse.wheel({ deltaY: -700 });
      await settle(page);
      const zoomed = await view(page);
      const zoom = zoomed.scale / fitted.scale;
      assert.ok(zoom > 3.9 && zoom < 4.2, `zoom ${zoom}`);
      const after = await pagePoint(page, sample.known);
      near(after, { x: pointer.x + zoom * (known.x - pointer.x), y: pointer.y + zoom * (known.y - pointer.y) },
        'the known point after the zoom');
      assert.ok(!isBackground(await pixel(page, after)), 'the known line is drawn after the zoom');
      const second = await canvasShot(page);
      assert.notEqual(second, first, 'the zoom changed the drawing');
      // A drag pans by as much as the pointer moved.
      const middle = await canvasMiddle(page);
      const start = { x: Math.round(middle.x), y: Math.round(middle.y) };
      await page.mouse.move(start.x, start.y);
      await page.mouse.down();
      for (let step = 1; step <= 10; step++) await page.mouse.move(start.x + 15 * step, start.y + 10 * step);
      await page.mouse.up();
      await settle(page);
      const moved = { x: after.x + 150, y: after.y + 100 };
      near(await pagePoint(page, sample.known), moved, 'the known point after the pan');
      assert.ok(!isBackground(await pixel(page, moved)), 'the known line is drawn after the pan');
      const third = await canvasShot(page);
      assert.notEqual(third, second, 'the pan changed the drawing');
      await page.click('#fit');
      await settle(page);
      assert.deepEqual(await view(page), fitted);
    });

    test('a click on a known line shows its number, code, kind and points before and after', async () => {
      await page.click('#fit');
      await settle(page);
      const known = await pagePoint(page, sample.known);
      await page.mouse.click(known.x, known.y);
      await settle(page);
      const line4 = dumpLine(sample.after, 4, sample.map);
      assert.deepEqual(await info(page), {
        line: '4', 'after-line': '4', code: sample.line4.code, kind: 'copied',
        'points-before': String(sample.line4.points.length), 'points-after': String(line4.points.length),
      });
    });

    test('the largest deviation is a link that zooms there, with the dropped and kept vertices as dots', async () => {
      const piece = sample.json.codes.find(entry => entry.kind === 'piece');
      const at = piece.largest_at;
      const place = sample.map ? [at.longitude, at.latitude] : [at.x, at.y];
      await page.click(`#deviations tr[data-code="${piece.code}"] a`);
      await settle(page);
      near(await pagePoint(page, place), await canvasMiddle(page), 'the largest deviation');
      assert.equal((await page.evaluate(() => window.lineView.lastFrame())).dots, 'vertices shown');
      assertColour(await pixel(page, await pagePoint(page, place)), '#1a3d6d', 'the dropped point');
      // The kept point of its line next to it.
      const kept = dumpLine(sample.after, at.after_line, sample.map).points;
      const nearest = kept.reduce((best, p) => Math.hypot(p[0] - place[0], p[1] - place[1]) <
        Math.hypot(best[0] - place[0], best[1] - place[1]) ? p : best);
      assertColour(await pixel(page, await pagePoint(page, nearest)), '#c0392b', 'the kept point');
      // Its line, picked at the dropped point: points of both bases.
      const middle = await canvasMiddle(page);
      await page.mouse.click(middle.x, middle.y);
      await settle(page);
      assert.deepEqual(await info(page), {
        line: String(at.line), 'after-line': String(at.after_line), code: String(piece.code), kind: 'piece',
        'points-before': String(piece.points_before), 'points-after': String(piece.points_after),
      });
    });

    test('each crossing is a link that zooms there', async () => {
      const links = await page.$$('#crossings a');
      for (const [i, crossing] of sample.json.crossings.first.entries()) {
        await page.click('#fit');
        await links[i].click();
        await settle(page);
        const place = sample.map ? [crossing.longitude, crossing.latitude] : [crossing.x, crossing.y];
        near(await pagePoint(page, place), await canvasMiddle(page), `crossing ${i + 1}`);
        assert.ok((await view(page)).scale > 10 * fitted.scale);
      }
    });

    test("the pointer's coordinates are those of the point under it", async () => {
      await page.click('#fit');
      await settle(page);
      for (const zoom of [1, 64]) {
        if (zoom > 1) {
          await page.evaluate(([x, y, span]) => window.lineView.focus(x, y, span), [...sample.known, 0.01]);
          await settle(page);
        }
        const at = await pagePoint(page, sample.known);
        // One pixel's worth of each coordinate.
        const across = await pagePoint(page, [sample.known[0] + 1, sample.known[1]]);
        const up = await pagePoint(page, [sample.known[0], sample.known[1] + 1]);
        await page.mouse.move(at.x, at.y);
        const shown = await page.$eval('#pointer', element => ({ ...element.dataset, text: element.textContent }));
        assert.ok(Math.abs(Number(shown.x) - sample.known[0]) <= 1 / Math.abs(across.x - at.x), `x ${shown.x} at ${zoom}`);
        assert.ok(Math.abs(Number(shown.y) - sample.known[1]) <= 1 / Math.abs(up.y - at.y), `y ${shown.y} at ${zoom}`);
        const [xName, yName] = sample.map ? ['longitude', 'latitude'] : ['x', 'y'];
        assert.match(shown.text, new RegExp(`^${xName} -?[0-9.]+, ${yName} -?[0-9.]+$`));
        const [, x, y] = shown.text.match(/ (-?[0-9.]+), \S+ (-?[0-9.]+)$/);
        assert.ok(Math.abs(Number(x) - Number(shown.x)) <= 1 / Math.abs(across.x - at.x), shown.text);
        assert.ok(Math.abs(Number(y) - Number(shown.y)) <= 1 / Math.abs(up.y - at.y), shown.text);
      }
      await page.click('#fit');
      await settle(page);
    });

    test('the scale bar is as long on the screen as the length it tells', async () => {
      for (const zoom of [1, 4, 300]) {
        await page.click('#fit');
        await settle(page);
        if (zoom > 1) {
          const middle = await canvasMiddle(page);
          await page.evaluate(([x, y, f]) => {
            const canvas = document.getElementById('canvas').getBoundingClientRect();
            const view = window.lineView.view();
            window.lineView.focus(...Object.values(window.lineView.baseAt(x - canvas.left, y - canvas.top)),
              (view.height < view.width ? view.height : view.width) / (view.scale * f));
          }, [middle.x, middle.y, zoom]);
          await settle(page);
        }
        const bar = await page.evaluate(() => window.lineView.scaleBar());
        const centre = await view(page);
        const cy = centre.cy;
        const text = await page.$eval('#scale-text', element => element.textContent);
        // A length of 1, 2 or 5 times a power of ten, up to 120 pixels.
        const power = 10 ** Math.floor(Math.log10(bar.length));
        assert.ok([1, 2, 5].some(step => Math.abs(bar.length / power - step) < 1e-9), `length ${bar.length}`);
        assert.ok(bar.pixels > 40 && bar.pixels <= 120, `${bar.pixels} pixels`);
        const shown = (await (await page.$('#scale-bar')).boundingBox()).width;
        assert.ok(Math.abs(shown - bar.pixels) <= 1.5, `drawn ${shown}, not ${bar.pixels}`);
        // What a pixel across the centre stands for: x, or metres along the
        // parallel of WGS 84 (its radius a cos phi / sqrt(1 - e2 sin2 phi)).
        const a = await pagePoint(page, [centre.cx, cy]);
        const b = await pagePoint(page, [centre.cx + 0.001, cy]);
        let perPixel = 0.001 / (b.x - a.x);
        if (sample.map) {
          const phi = cy * Math.PI / 180, e2 = 0.00669437999014133;
          perPixel *= Math.PI / 180 * 6378137 * Math.cos(phi) / Math.sqrt(1 - e2 * Math.sin(phi) ** 2);
          assert.equal(text, bar.length >= 1000 ? `${bar.length / 1000} km` : `${bar.length} m`);
        } else {
          assert.equal(text, `${bar.length} units`);
        }
        assert.ok(Math.abs(bar.pixels * perPixel - bar.length) <= 1e-6 * bar.length,
          `${bar.pixels} pixels of ${perPixel} are not ${bar.length} at zoom ${zoom}`);
      }
      await page.click('#fit');
      await settle(page);
    });

    test('go to line N shows the line whole and tells it; a number of no line is told', async () => {
      await page.click('#fit');
      await settle(page);
      const line = dumpLine(sample.before, 2, sample.map);
      await page.$eval('#goto-line', input => { input.value = ''; });
      await page.type('#goto-line', '2');
      await page.click('#goto button');
      await settle(page);
      const fields = await info(page);
      assert.equal(fields.line, '2');
      assert.equal(fields['points-before'], String(line.points.length));
      const box = (await (await page.$('#canvas')).boundingBox());
      const corners = [];
      for (const point of line.points) corners.push(await pagePoint(page, point));
      const xs = corners.map(c => c.x), ys = corners.map(c => c.y);
      const [left, right, top, bottom] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
      assert.ok(left >= box.x && right <= box.x + box.width && top >= box.y && bottom <= box.y + box.height, 'the whole line on the canvas');
      assert.ok(right - left > 0.6 * box.width || bottom - top > 0.6 * box.height, 'the line fills the view');
      assert.ok(!isBackground(await pixel(page, corners[0])), 'its first point is drawn');
      await page.$eval('#goto-line', input => { input.value = ''; });
      await page.type('#goto-line', '99');
      await page.keyboard.press('Enter');
      assert.equal(await page.$eval('#info', element => element.textContent), `No line 99 in ${sample.before}: its lines are 1 to 5.`);
      await page.click('#fit');
      await settle(page);
    });

    test('the side panel folds to give the map the window, and unfolds', async () => {
      await page.click('#fit');
      await settle(page);
      const middle = await canvasMiddle(page);
      const centre = await page.evaluate(([x, y]) => {
        const canvas = document.getElementById('canvas').getBoundingClientRect();
        return window.lineView.baseAt(x - canvas.left, y - canvas.top);
      }, [middle.x, middle.y]);
      const width = (await (await page.$('#canvas')).boundingBox()).width;
      assert.ok(width < WIDTH - 400);
      await page.click('#fold');
      await settle(page);
      assert.equal(await page.$eval('#side', side => getComputedStyle(side).display), 'none');
      assert.equal((await (await page.$('#canvas')).boundingBox()).width, WIDTH);
      near(await pagePoint(page, [centre.x, centre.y]), await canvasMiddle(page), 'the centre of the view stays');
      assert.ok(!isBackground(await pixel(page, await pagePoint(page, sample.known))), 'the known line is drawn');
      await page.click('#fold');
      await settle(page);
      assert.notEqual(await page.$eval('#side', side => getComputedStyle(side).display), 'none');
      assert.equal((await (await page.$('#canvas')).boundingBox()).width, width);
      assert.deepEqual(problems, []);
    });

    test('the toggles hide what they name', async () => {
      await page.click('#fit');
      await settle(page);
      const known = await pagePoint(page, sample.known);
      const drawn = async () => !isBackground(await pixel(page, known));
      const cases = [
        { boxes: ['#show-copied'], drawn: false },
        { boxes: ['#show-whole-line', '#show-piece'], drawn: true },
        { boxes: ['#show-before'], drawn: true },
        { boxes: ['#show-before', '#show-after'], drawn: false },
      ];
      for (const row of cases) {
        for (const box of row.boxes) await page.click(box);
        await settle(page);
        assert.equal(await drawn(), row.drawn, `without ${row.boxes.join(', ')}`);
        for (const box of row.boxes) await page.click(box);
        await settle(page);
        assert.ok(await drawn(), `with ${row.boxes.join(', ')} again`);
      }
      assert.deepEqual(problems, []);
    });
  });
}

// How far apart two colours are, channel by channel.
const colourDistance = (colour, hex) =>
  Math.max(...[1, 3, 5].map((at, i) => Math.abs(colour[i] - parseInt(hex.slice(at, at + 2), 16))));

describe('the view of a run that wrote lines as read', () => {
  test('draws them apart and counts them; the toggle draws them as the other lines', async () => {
    // Transverse Mercator at 69 W, six degrees from the sample's lines: it
    // does not hold for some, which takvur writes as read (status 4).
    fs.writeFileSync(path.join(folder, 'TM69W.PRM'), '1\n6378.2064\n6356.5838\n69,0,0,W\n0.9996\n');
    const thinned = spawnSync(takvur, ['-i', 'KCOAST', '-o', 'KCOAST69', '-p', 'TM69W.PRM', '-t', '200'],
      { cwd: folder, encoding: 'utf8' });
    assert.equal(thinned.status, 4, thinned.stderr);
    const json = JSON.parse(run(linebase, ['compare', 'KCOAST', 'KCOAST69', '--json']));
    const count = json.unthinned.count;
    assert.ok(count > 0 && count < json.after.lines, `${count} lines written as read`);
    const pageFile = path.join(folder, 'unthinned.html');
    run(linebase, ['view', 'KCOAST', 'KCOAST69', pageFile]);
    const { page, problems } = await openPage(browser, WIDTH, HEIGHT);
    await loadView(page, pageFile);
    await settle(page);
    assert.equal(await page.$eval('#show-unthinned', box => Number(box.dataset.count)), count);
    assert.match(await page.$eval('#show-unthinned', box => box.parentElement.textContent), new RegExp(`: ${count} lines?$`));

    // Between two points of a line written as read, zoomed in so that they
    // lie far apart: the line in the colour of its own, over BEFORE; without
    // the marking, in AFTER's.
    const line = dumpLine('KCOAST69', json.unthinned.first[0], true).points;
    const stretch = await page.evaluate(() => window.lineView.meta.stretch);
    const [p, q] = [line[0], line[1]];
    const middle = [(p[0] + q[0]) / 2, (p[1] + q[1]) / 2];
    const apart = Math.hypot(q[0] - p[0], (q[1] - p[1]) * stretch);
    await page.evaluate((x, y, span) => window.lineView.focus(x, y, span), middle[0], middle[1], 8 * apart);
    await settle(page);
    const at = await pagePoint(page, middle);
    const marked = await pixel(page, at);
    assert.ok(colourDistance(marked, '#8e44ad') <= 12, `${marked} is not the colour of a line written as read`);
    await page.click('#show-unthinned');
    await settle(page);
    const plain = await pixel(page, at);
    assert.ok(colourDistance(plain, '#8e44ad') > 40 && !isBackground(plain), `${plain}: drawn as the other lines`);
    await page.click('#show-unthinned');
    await settle(page);
    assert.deepEqual(await pixel(page, at), marked);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

// A map base of two rings, each a square on the ground: one a fifth of a
// degree of latitude high on the equator, one as high at 78 N (as wide as
// 1 / cos 78 times its height in degrees of longitude).
describe('the view of a map base at the equator and at 78 N', () => {
  test('draws each square as a square when the view is centred on it', async () => {
    const square = (latitude, longitude) => {
      const height = 0.2, width = height / Math.cos(latitude * Math.PI / 180);
      const [x0, y0, x1, y1] = [longitude, latitude - height / 2, longitude + width, latitude + height / 2];
      return [[x0, y0], [x1, y0], [x1, y1], [x0, y1], [x0, y0]];
    };
    const rings = [square(0, 10), square(78, 15)];
    const geojson = path.join(folder, 'squares.geojson');
    fs.writeFileSync(geojson, JSON.stringify({ type: 'FeatureCollection', features: rings.map(ring => ({
      type: 'Feature', properties: { code: 450 }, geometry: { type: 'LineString', coordinates: ring } })) }));
    run(linebase, ['import', geojson, 'SQUARES', '--map', '--overwrite']);
    const html = path.join(folder, 'squares.html');
    run(linebase, ['view', 'SQUARES', html]);
    const { page, problems } = await openPage(browser, WIDTH, HEIGHT);
    await loadView(page, html);
    await settle(page);
    // Width over height on the screen of a ring's box.
    const aspect = async ring => {
      const [a, b] = [await pagePoint(page, ring[0]), await pagePoint(page, ring[2])];
      return Math.abs(b.x - a.x) / Math.abs(b.y - a.y);
    };
    // Shown whole, at the stretch of the middle latitude, 39 N: the northern
    // square is drawn cos 39 / cos 78 times too wide.
    const fitted = await aspect(rings[1]);
    assert.ok(Math.abs(fitted - Math.cos(39 * Math.PI / 180) / Math.cos(78 * Math.PI / 180)) < 0.1, `fitted ${fitted}`);
    for (const [i, ring] of rings.entries()) {
      await page.type('#goto-line', String(i + 1));
      await page.keyboard.press('Enter');
      await settle(page);
      const shape = await aspect(ring);
      assert.ok(Math.abs(shape - 1) < 0.01, `ring ${i + 1}: ${shape}`);
      for (const corner of ring) assert.ok(!isBackground(await pixel(page, await pagePoint(page, corner))), `a corner of ring ${i + 1}`);
      await page.$eval('#goto-line', input => { input.value = ''; });
    }
    // The northern square dragged from where the whole shows it to the
    // middle: the stretch follows the centre, the point grabbed stays under
    // the pointer, and the square is square again.
    await page.click('#fit');
    await settle(page);
    const grab = await pagePoint(page, rings[1][0]);
    const from = { x: Math.round(grab.x), y: Math.round(grab.y) };
    const middle = await canvasMiddle(page);
    const to = { x: Math.round(middle.x), y: Math.round(middle.y) };
    const grabbed = await page.evaluate(([x, y]) => {
      const canvas = document.getElementById('canvas').getBoundingClientRect();
      return window.lineView.baseAt(x - canvas.left, y - canvas.top);
    }, [from.x, from.y]);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    for (let step = 1; step <= 20; step++) {
      await page.mouse.move(from.x + (to.x - from.x) * step / 20, from.y + (to.y - from.y) * step / 20);
    }
    await page.mouse.up();
    await settle(page);
    near(await pagePoint(page, [grabbed.x, grabbed.y]), to, 'the grabbed point');
    const { cy } = await page.evaluate(() => window.lineView.view());
    assert.ok(Math.abs(cy - 77.9) < 0.1, `centred at ${cy}`);
    const a = await pagePoint(page, [15, cy]), b = await pagePoint(page, [15.01, cy]), c = await pagePoint(page, [15, cy + 0.01]);
    assert.ok(Math.abs((b.x - a.x) / (a.y - c.y) - Math.cos(cy * Math.PI / 180)) < 1e-9, 'a degree of longitude at the centre');
    assert.ok(Math.abs(await aspect(rings[1]) - 1) < 0.02, 'the northern square');
    assert.ok(!isBackground(await pixel(page, await pagePoint(page, rings[1][2]))), 'drawn where it is');
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the view of one base', () => {
  test('shows the base, no report, and tells a line clicked', async () => {
    const sample = samples[0];
    const single = path.join(folder, 'single.html');
    run(linebase, ['view', sample.before, single]);
    const { page, problems } = await openPage(browser, WIDTH, HEIGHT);
    await loadView(page, single);
    await settle(page);
    assert.equal(await page.$('#show-after'), null);
    assert.equal(await page.$('#counts'), null);
    const known = await pagePoint(page, sample.known);
    await page.mouse.click(known.x, known.y);
    await settle(page);
    assert.deepEqual(await info(page), {
      line: '4', code: sample.line4.code, kind: 'copied', 'points-before': String(sample.line4.points.length),
    });
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('bases whose names would stop the script of the page', () => {
  test('the page runs, draws and shows the names as they are', async () => {
    // "</" ends a script's text, "<!--<script" and a blank or '>' (or '/')
    // makes the rest of the page part of it, unless every '<' is escaped.
    const hostile = path.join(folder, 'q<', 'x<!--<script ', 'y<!--<script>');
    fs.mkdirSync(hostile, { recursive: true });
    for (const base of ['COAST', 'COAST2']) {
      for (const extension of ['.NDX', '.LSF']) fs.copyFileSync(path.join(folder, base + extension), path.join(hostile, base + extension));
    }
    const before = path.join(hostile, 'COAST'), after = path.join(hostile, 'COAST2');
    const page = path.join(folder, 'hostile.html');
    run(linebase, ['view', before, after, page]);
    const { page: tab, problems } = await openPage(browser, WIDTH, HEIGHT);
    await loadView(tab, page);
    await settle(tab);
    const text = await tab.evaluate(() => document.body.innerText);
    assert.ok(text.includes('before: ' + before), 'the name of BEFORE is shown');
    assert.ok(text.includes('after ' + after + ': '), "the report names AFTER");
    assert.ok(!isBackground(await pixel(tab, await pagePoint(tab, samples[0].known))), 'the known line is drawn');
    assert.deepEqual(problems, []);
    await tab.close();
  });
});

describe('a browser without Uint8Array.fromBase64', () => {
  test('decodes the data with atob and draws the same', async () => {
    const shots = [];
    for (const fallback of [false, true]) {
      const { page, problems } = await openPage(browser, WIDTH, HEIGHT);
      if (fallback) await page.evaluateOnNewDocument(() => { delete Uint8Array.fromBase64; });
      await loadView(page, samples[1].page);
      await settle(page);
      assert.equal(await page.evaluate(() => typeof Uint8Array.fromBase64), fallback ? 'undefined' : 'function');
      shots.push(await canvasShot(page));
      assert.deepEqual(problems, []);
      await page.close();
    }
    assert.equal(shots[1], shots[0]);
  });
});

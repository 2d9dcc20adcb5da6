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

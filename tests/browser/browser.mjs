// Headless Chromium for the tests of linebase view, driven by puppeteer-core:
// the system's chromium (CHROMIUM_PATH, else chromium on PATH), never a
// browser of puppeteer's own, with a fresh profile and nothing that reaches
// the network.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// Thrown for what the machine lacks; the message says what to do.
export class Missing extends Error {}

function executable(file) {
  try {
    fs.accessSync(file, fs.constants.X_OK);
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

export function findChromium() {
  const setting = process.env.CHROMIUM_PATH;
  if (setting) {
    if (executable(setting)) return setting;
    throw new Missing(`CHROMIUM_PATH is ${setting}, which is no program`);
  }
  for (const directory of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(directory, name);
      if (directory && executable(file)) return file;
    }
  }
  throw new Missing('chromium is not installed (scripts/setup installs it), nor named by CHROMIUM_PATH');
}

async function puppeteer() {
  try {
    return (await import('puppeteer-core')).default;
  } catch {
    throw new Missing('puppeteer-core is not installed in tests/browser: run scripts/setup (npm ci there)');
  }
}

// A browser with a profile of its own, removed by close().
export async function launch() {
  const executablePath = findChromium();
  const library = await puppeteer();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'linebase-view-profile-'));
  const args = [
    '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox does not run as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  let browser;
  try {
    browser = await library.launch({ executablePath, headless: true, args, protocolTimeout: 180000 });
  } catch (error) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page of the given size that keeps what the page says on its console,
// its errors, and every request that would leave the machine.
export async function openPage(browser, width, height) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  const problems = [];
  page.on('console', message => {
    if (message.type() === 'error' || message.type() === 'warn') problems.push(`console ${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', error => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', request => problems.push(`request failed: ${request.url()}`));
  page.on('request', request => {
    if (!/^(file|data|about):/.test(request.url())) problems.push(`request to the network: ${request.url()}`);
  });
  return { page, problems };
}

// Loads the view and waits for its first drawing; the milliseconds from the
// start of the navigation.
export async function loadView(page, file, timeout = 60000) {
  const started = Date.now();
  await page.goto('file://' + path.resolve(file), { timeout, waitUntil: 'load' });
  await page.waitForFunction(() => window.lineView && window.lineView.ready, { timeout });
  return Date.now() - started;
}

// Debian's chromium under puppeteer-core for the browser test and the
// figures: found on PATH, never downloaded, a fresh profile every time.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

// The tools of the tests live with the page's packages.
const puppeteer = createRequire(import.meta.url)('../../web/node_modules/puppeteer-core');

export function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (tools/deps.sh web installs it)');
}

export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korvale-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  // The sandbox refuses to run as root.
  if (process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The rows of the page's terminal as text, trailing blanks removed.
export function screenRows(page) {
  return page.evaluate(() => {
    const buffer = window.korvale.terminal.buffer.active;
    const rows = [];
    for (let y = 0; y < 25; ++y) {
      rows.push(buffer.getLine(buffer.baseY + y).translateToString(true).replace(/ +$/, ''));
    }
    return rows;
  });
}

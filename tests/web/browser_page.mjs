// The page in a real browser, for the browser test and the figures: Debian's
// chromium (over the DevTools protocol) or firefox-esr (over WebDriver BiDi),
// headless, driven by puppeteer-core, on pages served from 127.0.0.1.
// Nothing here downloads a browser or fetches from elsewhere.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '..', '..');
import { serve } from '../../web/serve.mjs';

export { serve };

// The page's folder: KORVALE_WEB, else the Makefile's build/web.
export function webDir() {
  const dir = path.resolve(process.env.KORVALE_WEB ?? path.join(repoRoot, 'build', 'web'));
  if (!fs.existsSync(path.join(dir, 'index.html'))) {
    throw new Error(`no page in ${dir}: run \`make web\` (or set KORVALE_WEB)`);
  }
  return dir;
}

// KORVALE_CHROMIUM, else the first of Debian's names on PATH.
export function chromiumPath() {
  if (process.env.KORVALE_CHROMIUM) return process.env.KORVALE_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this name
    }
  }
  throw new Error('no chromium on PATH: `tools/deps.sh web` installs it (or set KORVALE_CHROMIUM)');
}

// The browser the tests run in: KORVALE_BROWSER, chromium or firefox
// (chromium when unset).
export function browserKind() {
  const kind = process.env.KORVALE_BROWSER ?? 'chromium';
  if (kind !== 'chromium' && kind !== 'firefox') {
    throw new Error(`KORVALE_BROWSER is ${kind}: chromium or firefox`);
  }
  return kind;
}

// KORVALE_FIREFOX, else Debian's firefox-esr.
export function firefoxPath() {
  const file = process.env.KORVALE_FIREFOX ?? '/usr/bin/firefox-esr';
  if (!fs.existsSync(file)) {
    throw new Error(`no ${file}: \`tools/deps.sh web\` installs firefox-esr (or set KORVALE_FIREFOX)`);
  }
  return file;
}

// A headless firefox-esr with a profile of its own (puppeteer's, removed by
// close()), with the one setting the tests must have as a player has it:
// puppeteer's profile lets a file:// page read the files beside it, which a
// default firefox refuses.
async function launchFirefox() {
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: firefoxPath(),
    protocol: 'webDriverBiDi', headless: true,
    extraPrefsFirefox: { 'security.fileuri.strict_origin_policy': true } });
  return { browser, kind: 'firefox', close: () => browser.close() };
}

// A headless browser of `kind` (browserKind() when not given), closed with
// its profile by close().
export async function launchBrowser(kind = browserKind()) {
  if (kind === 'firefox') return launchFirefox();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korvale-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-quic', `--user-data-dir=${profile}`];
  // The sandbox refuses to start as root; everyone else keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args,
    pipe: true });
  return {
    browser,
    kind: 'chromium',
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The page's folder served on 127.0.0.1 and a browser launched, the start
// of a browser suite: { server, chromium, url }.
export async function serveAndLaunch() {
  const server = await serve({ '/': webDir() });
  const chromium = await launchBrowser();
  return { server, chromium, url: `http://127.0.0.1:${server.address().port}/` };
}

// A new tab the size of a desktop window, whose page errors are reported.
export async function newDesktopPage(chromium) {
  const page = await chromium.browser.newPage();
  page.on('pageerror', error => console.error(`page error: ${error.message}`));
  await page.setViewport({ width: 1280, height: 800 });
  return page;
}

// The terminal as the player sees it: the 25 rows (trailing blanks dropped),
// the cursor, its shape as drawn, the bells rung and the run's status.
export function readScreen(page) {
  return page.evaluate(() => {
    const { terminal } = window.korvale;
    const buffer = terminal.buffer.active;
    const rows = [];
    for (let y = 0; y < terminal.rows; ++y) {
      rows.push(buffer.getLine(buffer.viewportY + y).translateToString(true));
    }
    const cursor = document.querySelector('.xterm-rows .xterm-cursor');
    const shape = cursor === null ? null
      : ['block', 'underline', 'bar'].find(s => cursor.classList.contains(`xterm-cursor-${s}`));
    return {
      rows, x: buffer.cursorX, y: buffer.cursorY, shape, cols: terminal.cols, height: terminal.rows,
      bells: window.korvale.bells, runs: window.korvale.runs, status: window.korvale.status,
    };
  });
}

// Polls the screen until `holds(screen)` is true, at most `ms`; on a timeout
// the error says what was awaited and shows the last screen.
export async function waitScreen(page, what, holds, ms = 10000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const screen = await readScreen(page);
    if (holds(screen)) return screen;
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}; the screen:\n${screen.rows.join('\n')}\n` +
        `cursor ${screen.y},${screen.x} ${screen.shape}, status ${screen.status}`);
    }
    await new Promise(resolve => setTimeout(resolve, 10));
  }
}

// Ctrl-C typed: the break.
export async function pressBreak(page) {
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
}

// At the key wait: a key, again until the run has ended (keys typed during
// the wait's pause are dropped).
export async function endAtKeyWait(page) {
  for (const deadline = Date.now() + 10000; (await readScreen(page)).status === null;) {
    if (Date.now() > deadline) throw new Error('the run did not end after the key wait');
    await page.keyboard.press('KeyQ');
    await new Promise(resolve => setTimeout(resolve, 50));
  }
}

// The break, its key wait, and the run ended.
export async function breakAndEnd(page) {
  await pressBreak(page);
  await waitScreen(page, 'the key wait', s => s.rows.some(row => row.startsWith('Hit any key')));
  await endAtKeyWait(page);
}

// The web build's figures, side by side in one run, each beside its goal:
//   - the program's korvale.js + korvale.wasm, gzip              <= 100 KB
//   - every file of the page's folder, gzip                      <= 250 KB
//   - page load to the first question / the same page with the
//     terminal emulator and no program                           <= 1.3
//   - key to echo in the page / a page whose script echoes the key
//     itself, to the echo parsed and to the echo drawn           <= 1.2
//   - a first visit under DevTools' throttling, with the files'
//     compressed twins: the first paint (the loading line) on
//     "Slow 4G"                                                  <= 1 s
//     and the first question there                               <= 2 s
//     (on "3G", and without the twins, the same, reported)
//   - `make web` on two cores (taskset -c 0,1), cold in a fresh clone, and
//     warm: again with nothing changed, and after one source file changed
// Loads and keys are medians over many, the two pages taken in turn, in the
// same headless chromium.
//   node tools/web-figures.mjs [--loads N] [--keys N] [--no-build]
// Run `make web` first (KORVALE_WEB: the page's folder) and `npm ci` in
// tests/web (the browser's driver).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launchBrowser, repoRoot, serve, webDir } from '../tests/web/browser_page.mjs';
import { links, pageCopies, throttledLoad } from '../tests/web/throttled_load.mjs';

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : Number(process.argv[at + 1]);
};
const loads = option('--loads', 21);
const keys = Math.min(option('--keys', 200), 400);
const build = !process.argv.includes('--no-build');

const median = values => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const mean = values => values.reduce((a, b) => a + b, 0) / values.length;
const kb = bytes => bytes / 1024;
const gzipSize = file => zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;

const rows = [];
const figure = (name, value, unit, goal, within) => {
  rows.push({ name, value, unit, goal, within });
};

// Every file of the page's folder, by its path in it.
const filesOf = dir => fs.readdirSync(dir, { recursive: true }).map(String).sort()
  .filter(name => fs.statSync(path.join(dir, name)).isFile() && !/\.(gz|br)$/.test(name));
// The program's files, named by their content.
const programFiles = dir => filesOf(dir).filter(name => /^korvale\.\w+\.(js|wasm)$/.test(name));

// The transfer sizes: each file as a server sends it gzipped.
function sizes(dir) {
  const program = programFiles(dir).map(n => gzipSize(path.join(dir, n)));
  const all = filesOf(dir).map(n => gzipSize(path.join(dir, n)));
  const sum = list => list.reduce((a, b) => a + b, 0);
  figure('program .js + .wasm, gzip', kb(sum(program)), 'KB', '<= 100 KB', kb(sum(program)) <= 100);
  figure(`whole folder (${all.length} files), gzip`, kb(sum(all)), 'KB', '<= 250 KB',
         kb(sum(all)) <= 250);
}

// The same page without the program: the page's own HTML, its styles and
// help line, xterm.js (inside it) and its CSS; its script opens the same
// terminal and writes the first question's screen itself, and echoes every
// key itself.
function controlPage(dir, firstScreen) {
  const control = fs.mkdtempSync(path.join(os.tmpdir(), 'korvale-control-'));
  for (const name of filesOf(dir).filter(n => /^xterm\.\w+\.css$/.test(n))) {
    fs.copyFileSync(path.join(dir, name), path.join(control, name));
  }
  const script = `
const terminal = new Terminal({ rows: 25, cols: 80, scrollback: 0, convertEol: true,
  theme: { foreground: '#aaaaaa', background: '#000000' }, fontSize: 16,
  fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
  cursorStyle: 'underline' });
window.korvale = { terminal };
document.getElementById('status').hidden = true;
terminal.open(document.getElementById('screen'));
terminal.onData(data => terminal.write(data));
terminal.focus();
terminal.write(${JSON.stringify(firstScreen)});`;
  const html = fs.readFileSync(path.join(dir, 'index.html'), 'utf8')
    .replace(/<meta http-equiv="Content-Security-Policy"[^>]*>\n?/, '')
    .replace(/<link rel="preload" [^>]*href="korvale\.[^>]*>\n?/g, '')
    .replace(/<script src="korvale\.\w+\.js"[^>]*><\/script>\n?/, '')
    .replace(/<script type="module">[\s\S]*<\/script>/, () => `<script type="module">${script}</script>`);
  fs.writeFileSync(path.join(control, 'index.html'), html);
  return control;
}

// Milliseconds from the start of the navigation to the first question on the
// terminal's screen.
async function loadTime(browser, url, question) {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  // Every load from the host, as the first visit is.
  await page.setBypassServiceWorker(true);
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  const shown = await page.waitForFunction(text => {
    const terminal = window.korvale?.terminal;
    if (!terminal) return false;
    const buffer = terminal.buffer.active;
    for (let y = 0; y < terminal.rows; ++y) {
      if (buffer.getLine(y).translateToString(true) === text) return performance.now();
    }
    return false;
  }, { polling: 1, timeout: 10000 }, question);
  const ms = await shown.jsonValue();
  await page.close();
  return ms;
}

// Milliseconds from a real key's keydown to its echo parsed by the terminal
// (and drawn by its renderer), for `count` keys typed into one answer (its
// limit is 255).
async function echoTimes(browser, url, question, count) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(url);
  await page.waitForFunction(text => {
    const terminal = window.korvale?.terminal;
    return terminal && [...Array(terminal.rows).keys()].some(
      y => terminal.buffer.active.getLine(y).translateToString(true) === text);
  }, { polling: 5, timeout: 10000 }, question);
  await page.evaluate(() => {
    const { terminal } = window.korvale;
    const probe = { down: null, parsed: [], drawn: [] };
    window.echoProbe = probe;
    document.addEventListener('keydown', () => {
      probe.down = performance.now();
    }, true);
    terminal.onWriteParsed(() => {
      if (probe.down !== null && probe.parsed.length === probe.drawn.length) {
        probe.parsed.push(performance.now() - probe.down);
      }
    });
    terminal.onRender(() => {
      if (probe.down !== null && probe.parsed.length === probe.drawn.length + 1) {
        probe.drawn.push(performance.now() - probe.down);
        probe.down = null;
      }
    });
  });
  for (let i = 0; i < count; ++i) {
    await page.keyboard.press('KeyA');
    await page.waitForFunction(n => window.echoProbe.drawn.length === n, { polling: 1 }, i + 1);
  }
  const probe = await page.evaluate(() => window.echoProbe);
  await page.close();
  return probe;
}

async function pages(dir) {
  const server = await serve({ '/': dir });
  const chromium = await launchBrowser();
  const { browser } = chromium;
  const url = `http://127.0.0.1:${server.address().port}/`;
  let control;
  try {
    // The first screen as the program draws it, for the control page.
    const first = await browser.newPage();
    await first.goto(url);
    const screen = await (await first.waitForFunction(() => {
      const terminal = window.korvale?.terminal;
      if (!terminal) return false;
      const lines = [...Array(terminal.rows).keys()]
        .map(y => terminal.buffer.active.getLine(y).translateToString(true));
      return lines.some(line => line.includes('?')) && lines;
    }, { polling: 5, timeout: 10000 })).jsonValue();
    await first.close();
    const shown = screen.slice(0, screen.findLastIndex(line => line !== '') + 1);
    const question = shown.at(-1);
    control = controlPage(dir, shown.join('\n'));
    const controlServer = await serve({ '/': control });
    const controlUrl = `http://127.0.0.1:${controlServer.address().port}/`;

    const program = [];
    const bare = [];
    await loadTime(browser, url, question);  // the first load warms the browser
    for (let i = 0; i < loads; ++i) {
      program.push(await loadTime(browser, url, question));
      bare.push(await loadTime(browser, controlUrl, question));
    }
    const load = median(program) / median(bare);
    figure(`page load to the first question (median of ${loads})`, median(program), 'ms', '', null);
    figure('  the same page, no program', median(bare), 'ms', '', null);
    figure('  ratio', load, '', '<= 1.3', load <= 1.3);

    const echoProgram = { parsed: [], drawn: [] };
    const echoBare = { parsed: [], drawn: [] };
    for (let round = 0; round < 2; ++round) {
      for (const [into, where] of [[echoProgram, url], [echoBare, controlUrl]]) {
        const times = await echoTimes(browser, where, question, keys / 2);
        into.parsed.push(...times.parsed);
        into.drawn.push(...times.drawn);
      }
    }
    // The page's clock has steps of 0.1 ms, with a jitter: a median of a
    // tenth of a millisecond is a few steps, the mean of many finer.
    for (const [kind, of] of [['parsed', 'parsed'], ['drawn', 'drawn']]) {
      for (const [average, by] of [['median', median], ['mean', mean]]) {
        const inPage = by(echoProgram[of]);
        const itself = by(echoBare[of]);
        figure(`key to echo ${kind}, ${average} of ${keys}`, inPage, 'ms', '', null);
        figure('  the page echoing the key itself', itself, 'ms', '', null);
        figure('  ratio', inPage / itself, '', '<= 1.2', inPage / itself <= 1.2);
      }
    }
    controlServer.close();
  } finally {
    await chromium.close();
    server.close();
    if (control) fs.rmSync(control, { recursive: true, force: true });
  }
}

// A first visit on each slow link, with the compressed twins and without:
// medians of a few.
async function slowLinks(dir, visits = 3) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvale-twins-'));
  const copies = pageCopies(dir, scratch);
  const chromium = await launchBrowser('chromium');
  const servers = { compressed: await serve({ '/': copies.compressed }),
    plain: await serve({ '/': copies.plain }) };
  try {
    const question = (await throttledQuestion(chromium.browser, servers.plain));
    for (const link of Object.keys(links)) {
      for (const files of ['compressed', 'plain']) {
        const seen = [];
        for (let i = 0; i < visits; ++i) {
          seen.push(await throttledLoad(chromium.browser,
            `http://127.0.0.1:${servers[files].address().port}/`, links[link], question));
        }
        const paint = median(seen.map(s => s.paint));
        const first = median(seen.map(s => s.question));
        const goals = link === 'Slow 4G' && files === 'compressed';
        const shown = seen.every(s => s.loadingLine);
        figure(`${link}, files ${files}: first paint${shown ? ', the loading line' : ', NO loading line'}`,
               paint, 'ms', goals ? '<= 1000' : '', goals ? paint <= 1000 && shown : (shown ? null : false));
        figure(`${link}, files ${files}: first question`, first, 'ms', goals ? '<= 2000' : '',
               goals ? first <= 2000 : null);
      }
    }
  } finally {
    await chromium.close();
    for (const server of Object.values(servers)) server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// The first question as the program draws it, its trailing blanks dropped.
async function throttledQuestion(browser, server) {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  const question = await (await page.waitForFunction(() => {
    const terminal = window.korvale?.terminal;
    const lines = terminal ? [...Array(terminal.rows).keys()]
      .map(y => terminal.buffer.active.getLine(y).translateToString(true).trimEnd()) : [];
    return lines.find(line => line.endsWith('?'));
  }, { polling: 5, timeout: 10000 })).jsonValue();
  await page.close();
  return question;
}

// Seconds of `make web` on cores 0 and 1.
function makeWeb(dir) {
  const start = process.hrtime.bigint();
  execFileSync('taskset', ['-c', '0,1', 'make', '-C', dir, 'web', 'JOBS=2'],
               { stdio: ['ignore', 'ignore', 'inherit'] });
  return Number(process.hrtime.bigint() - start) / 1e9;
}

function builds() {
  const clone = fs.mkdtempSync(path.join(os.tmpdir(), 'korvale-clone-'));
  try {
    execFileSync('git', ['clone', '--quiet', '--no-hardlinks', repoRoot, clone]);
    figure('make web, cold (fresh clone, npm ci and configure included)', makeWeb(clone), 's',
           '', null);
    figure('make web, warm (nothing changed)', makeWeb(clone), 's', '', null);
    fs.utimesSync(path.join(clone, 'src', 'program.cpp'), new Date(), new Date());
    figure('make web, warm (src/program.cpp changed)', makeWeb(clone), 's', '', null);
  } finally {
    fs.rmSync(clone, { recursive: true, force: true });
  }
}

const dir = webDir();
sizes(dir);
await pages(dir);
await slowLinks(dir);
if (build) builds();

const width = Math.max(...rows.map(r => r.name.length));
for (const r of rows) {
  const value = r.unit === '' ? r.value.toFixed(3) : `${r.value.toFixed(r.unit === 'ms' ? 3 : 1)} ${r.unit}`;
  const verdict = r.within === null ? '' : r.within ? 'met' : 'NOT MET';
  console.log(`${r.name.padEnd(width)}  ${value.padStart(10)}  ${r.goal.padEnd(9)}  ${verdict}`);
}
process.exitCode = rows.every(r => r.within !== false) ? 0 : 1;

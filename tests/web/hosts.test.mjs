// The page on hosts that break it, in chromium and firefox-esr: each fault
// the project's server can play (a wrong type, nosniff, a Content-Security-
// Policy of the host's own) or a folder with a file missing or spoiled, and
// the browser without WebAssembly. Each ends with the reason on the screen,
// in place of a terminal; a host's policy that allows what the page needs
// plays.
//   node --test tests/web/hosts.test.mjs    (KORVALE_WEB: the page's folder)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, serve, webDir } from './browser_page.mjs';
import { waitFirstQuestion } from './golden_game.mjs';

const named = (dir, start, ext) => fs.readdirSync(dir).find(n => n.startsWith(start) && n.endsWith(ext));
// The policy the README gives a host that sends one of its own.
const allowed = "default-src 'self'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; " +
  "style-src 'self' 'unsafe-inline'; img-src 'self' data:";

// Each fault: the host's answers (serve's `host`), a change to a copy of the
// folder, a change to the browser, and what the screen then says.
const faults = [
  { name: 'the CSS served as application/octet-stream',
    host: { types: { '.css': 'application/octet-stream' } },
    says: /terminal's stylesheet xterm\.\w+\.css did not apply: a host must serve \.css files as text\/css/ },
  { name: 'the scripts served as text/plain under nosniff',
    host: { types: { '.js': 'text/plain' }, headers: { 'X-Content-Type-Options': 'nosniff' } },
    says: /program's script korvale\.\w+\.js did not run: a host must serve \.js files as text\/javascript/ },
  { name: 'a policy of the host that blocks the inline scripts',
    host: { headers: { 'Content-Security-Policy': "default-src 'self'" } }, noScript: true,
    says: /KORVALE's scripts did not run: a Content-Security-Policy of the host blocks them/ },
  { name: 'a policy of the host that blocks WebAssembly',
    host: { headers: { 'Content-Security-Policy': allowed.replace(" 'wasm-unsafe-eval'", '') } },
    says: /The program did not compile: .*(Content Security Policy|wasm-unsafe-eval|CSP)/i },
  { name: 'a policy of the host that blocks the inline styles',
    host: { headers: { 'Content-Security-Policy': allowed.replace(" 'unsafe-inline'; img", '; img') } },
    says: /The page's own styles were blocked: .* style-src 'unsafe-inline'/ },
  { name: 'the module missing', change: dir => fs.rmSync(path.join(dir, named(dir, 'korvale.', '.wasm'))),
    says: /The program korvale\.\w+\.wasm could not be fetched: the host answered 404/ },
  { name: 'the module spoiled',
    change: dir => fs.truncateSync(path.join(dir, named(dir, 'korvale.', '.wasm')), 1000),
    says: /The program did not compile: / },
  { name: "the program's script missing", change: dir => fs.rmSync(path.join(dir, named(dir, 'korvale.', '.js'))),
    says: /The program's script korvale\.\w+\.js did not run/ },
  { name: 'a browser without WebAssembly', browser: () => { delete window.WebAssembly; },
    says: /KORVALE needs WebAssembly, which this browser lacks/ },
];

// What the page shows: the status line's text if it is seen, whether the
// page has stopped (the screen hidden), and the terminal's row of the first
// question if there is one.
function shown(page) {
  return page.evaluate(() => {
    const status = document.getElementById('status');
    return { status: status.checkVisibility() ? status.innerText : null,
      stopped: document.body.classList.contains('stopped'),
      terminal: document.querySelector('.xterm') !== null };
  });
}

async function waitShown(page, what, holds, ms = 10000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await shown(page);
    if (holds(value)) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(value)}`);
    await new Promise(resolve => setTimeout(resolve, 20));
  }
}

for (const kind of ['chromium', 'firefox']) {
  describe(`the page on a host that breaks it, in ${kind}`, () => {
    let scratch;
    let browser;

    before(async () => {
      scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvale-hosts-'));
      browser = await launchBrowser(kind);
    });

    after(async () => {
      await browser?.close();
      if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
    });

    // The page of `dir` with `fault` on a server of its own (an origin of its
    // own: no service worker of another case).
    async function open(fault, dir = webDir()) {
      if (fault.change) {
        const copy = path.join(scratch, fault.name.replace(/\W+/g, '-'));
        fs.cpSync(dir, copy, { recursive: true });
        fault.change(copy);
        dir = copy;
      }
      const server = await serve({ '/': dir }, 0, fault.host ?? {});
      const page = await browser.browser.newPage();
      if (fault.browser) await page.evaluateOnNewDocument(fault.browser);
      await page.goto(`http://127.0.0.1:${server.address().port}/`);
      return { page, async close() { await page.close(); server.close(); } };
    }

    for (const fault of faults) {
      it(`says why with ${fault.name}`, async () => {
        const { page, close } = await open(fault);
        try {
          const seen = await waitShown(page, `the reason for ${fault.name}`,
            s => s.status !== null && fault.says.test(s.status));
          // No terminal where no script ran; else the page has stopped.
          assert.equal(fault.noScript ? !seen.terminal : seen.stopped, true);
        } finally {
          await close();
        }
      });
    }

    it("plays under the policy the README gives a host", async () => {
      const { page, close } = await open({ host: { headers: { 'Content-Security-Policy': allowed } } });
      try {
        await waitFirstQuestion(page);
        const seen = await shown(page);
        assert.deepEqual([seen.status, seen.stopped], [null, false]);
      } finally {
        await close();
      }
    });
  });
}

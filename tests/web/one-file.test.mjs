// The page opened from disk, in chromium and in firefox-esr as a player has
// them (firefox with its default refusal of a file:// page's reads of the
// files beside it): the page in one file plays a whole game; the page of the
// folder says on the screen how to play it instead; with JavaScript off the
// page says that the game needs it.
//   node --test tests/web/one-file.test.mjs    (KORVALE_WEB: the page's folder;
//   the page in one file beside it, korvale.html, or KORVALE_ONE_FILE)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, serve, webDir } from './browser_page.mjs';
import { playGolden, waitFirstQuestion } from './golden_game.mjs';

const oneFile = path.resolve(process.env.KORVALE_ONE_FILE ??
  path.join(path.dirname(webDir()), 'korvale.html'));

// The text a player sees: the status line (or null when hidden), whether
// the screen is hidden, and the body's text.
function shownText(page) {
  return page.evaluate(() => {
    const status = document.getElementById('status');
    return { status: status.checkVisibility() ? status.innerText : null,
      stopped: document.body.classList.contains('stopped'), body: document.body.innerText };
  });
}

for (const kind of ['chromium', 'firefox']) {
  describe(`the page from disk in ${kind}`, () => {
    let browser;
    let page;
    const errors = [];

    before(async () => {
      assert.ok(fs.existsSync(oneFile), `no ${oneFile}: run \`make web\``);
      browser = await launchBrowser(kind);
      page = await browser.browser.newPage();
      page.on('pageerror', error => errors.push(error.message));
      page.on('dialog', dialog => dialog.accept());
    });

    after(() => browser?.close());

    it('plays a whole game from the page in one file, with no error', async () => {
      await page.goto(pathToFileURL(oneFile).href);
      await waitFirstQuestion(page);
      assert.equal((await shownText(page)).status, null);
      await playGolden(page);
      assert.deepEqual(errors, []);
    });

    it('says how to play where the page of the folder is opened from disk', async () => {
      await page.goto(pathToFileURL(path.join(webDir(), 'index.html')).href);
      await page.waitForFunction(() => document.body.classList.contains('stopped'),
                                 { timeout: 10000 });
      const shown = await shownText(page);
      assert.match(shown.status, /cannot load its program from a file on disk/);
      assert.match(shown.status, /korvale\.html/);
      assert.match(shown.status, /make web-run/);
      // The browser refuses the page's reads of the files beside it, as a
      // player's does.
      assert.equal(await page.evaluate(() => fetch(document.getElementById('korvale-wasm').href)
        .then(() => 'read', () => 'refused')), 'refused');
    });
  });
}

describe('the page with JavaScript off', () => {
  let server;
  let browser;

  before(async () => {
    server = await serve({ '/': webDir() });
    browser = await launchBrowser('chromium');
  });

  after(async () => {
    await browser?.close();
    server?.close();
  });

  for (const [name, url] of [['served', () => `http://127.0.0.1:${server.address().port}/`],
    ['in one file', () => pathToFileURL(oneFile).href]]) {
    it(`says that the game needs JavaScript, and only that (${name})`, async () => {
      const page = await browser.browser.newPage();
      await page.setJavaScriptEnabled(false);
      await page.goto(url());
      const shown = await shownText(page);
      assert.match(shown.body, /KORVALE needs JavaScript/);
      assert.equal(shown.status, null);
      await page.close();
    });
  }
});

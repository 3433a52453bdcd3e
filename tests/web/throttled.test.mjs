// The page's first visit on slow links, in headless chromium under DevTools'
// throttling, "Slow 4G" and "3G", with the files as they are and with their
// compressed twins (as `make web-run` serves them): the first paint shows
// the loading line, and comes before the first question. The times are
// reported (the goals: the loading line within 1 s on Slow 4G, the first
// question within 2 s there with the twins; tools/web-figures.mjs checks
// them).
//   node --test tests/web/throttled.test.mjs    (KORVALE_WEB: the page's folder)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, serve, webDir } from './browser_page.mjs';
import { questions } from './golden_game.mjs';
import { links, pageCopies, throttledLoad } from './throttled_load.mjs';

describe('the page on a slow link', () => {
  let scratch;
  let browser;
  const servers = {};

  before(async () => {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvale-throttled-'));
    const copies = pageCopies(webDir(), scratch);
    servers.plain = await serve({ '/': copies.plain });
    servers.compressed = await serve({ '/': copies.compressed });
    browser = await launchBrowser('chromium');
  });

  after(async () => {
    await browser?.close();
    for (const server of Object.values(servers)) server.close();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
  });

  for (const link of Object.keys(links)) {
    for (const files of ['compressed', 'plain']) {
      it(`shows the loading line at its first paint on ${link}, files ${files}`, async t => {
        const url = `http://127.0.0.1:${servers[files].address().port}/`;
        const seen = await throttledLoad(browser.browser, url, links[link], questions[0].trimEnd());
        t.diagnostic(`${link}, files ${files}: first paint ${Math.round(seen.paint)} ms, ` +
                     `first question ${Math.round(seen.question)} ms`);
        assert.equal(seen.loadingLine, true);
        assert.ok(seen.paint < seen.question, JSON.stringify(seen));
      });
    }
  }
});

// The page installed and offline, in headless chromium: after one visit it
// is installable (its manifest and icons), reloads and plays a whole game
// with the network off; a new build served then takes over whole: the page
// open keeps its own build's files, and the next visit is the new build's
// files alone, never the two mixed.
//   node --test tests/web/offline.test.mjs    (KORVALE_WEB: the page's folder)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, repoRoot, serve, webDir } from './browser_page.mjs';
import { playGolden, waitFirstQuestion } from './golden_game.mjs';

// A build's name and its files, as its service worker lists them.
function buildOf(dir) {
  const worker = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  return { name: worker.match(/const build = '(\w+)';/)[1],
    files: JSON.parse(worker.match(/const files = (\[.*\]);/)[1]) };
}

// Another build of the page from the same module: the program's script
// with one more line, so that the build and its script's name differ.
function anotherBuild(dir, scratch) {
  const program = path.join(scratch, 'program');
  fs.mkdirSync(program);
  const name = ext => fs.readdirSync(dir).find(n => n.startsWith('korvale.') && n.endsWith(ext));
  fs.writeFileSync(path.join(program, 'korvale.js'),
                   `${fs.readFileSync(path.join(dir, name('.js')), 'utf8')}// another build\n`);
  fs.copyFileSync(path.join(dir, name('.wasm')), path.join(program, 'korvale.wasm'));
  const out = path.join(scratch, 'web');
  execFileSync('node', [path.join(repoRoot, 'web', 'build-page.mjs'), program, out]);
  return out;
}

// The build the page shows and the files it loaded, by name.
function shown(page) {
  return page.evaluate(() => ({
    build: document.querySelector('meta[name="korvale-build"]').content,
    loaded: performance.getEntriesByType('resource')
      .map(entry => new URL(entry.name).pathname.slice(1)),
  }));
}

// Polls `read` until `holds` is true of what it gives, at most `ms`.
async function waitFor(what, read, holds, ms = 10000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await read();
    if (holds(value)) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(value)}`);
    await new Promise(resolve => setTimeout(resolve, 20));
  }
}

// The page of `build` whole: its own name, every file it loaded of that
// build, the module among them.
function assertWhole(seen, build) {
  assert.equal(seen.build, build.name);
  assert.ok(seen.loaded.some(name => name.endsWith('.wasm')), `loaded: ${seen.loaded}`);
  for (const name of seen.loaded) {
    assert.ok(build.files.includes(name), `${name} is not of build ${build.name}`);
  }
}

describe('the page offline', () => {
  const roots = { '/': webDir() };
  const first = buildOf(webDir());
  let scratch;
  let server;
  let chromium;
  let page;

  before(async () => {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvale-offline-'));
    server = await serve(roots);
    chromium = await launchBrowser('chromium');
    page = await chromium.browser.newPage();
    page.on('pageerror', error => console.error(`page error: ${error.message}`));
    // A leave-page question, where the page asks one, is answered yes.
    page.on('dialog', dialog => dialog.accept());
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
  });

  after(async () => {
    await chromium?.close();
    server?.close();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
  });

  it('is installable once loaded, its build kept by its service worker', async () => {
    await waitFirstQuestion(page);
    assertWhole(await shown(page), first);
    await waitFor('the service worker in control with the build kept',
      () => page.evaluate(async () => ({ controlled: navigator.serviceWorker.controller !== null,
        caches: await caches.keys() })),
      s => s.controlled && s.caches.includes(`korvale-${first.name}`));
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const manifest = await session.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    const parsed = JSON.parse(manifest.data);
    assert.equal(parsed.display, 'standalone');
    assert.equal(parsed.name, 'KORVALE');
    assert.ok(parsed.icons.some(icon => icon.sizes === '512x512'));
    await session.detach();
  });

  it('reloads and plays a whole game with the network off', async () => {
    // The host gone as well: nothing could come from it.
    roots['/'] = path.join(scratch, 'nothing');
    await page.setOfflineMode(true);
    await page.reload();
    await waitFirstQuestion(page, 'the first question offline');
    assertWhole(await shown(page), first);
    await playGolden(page);
  });

  it('moves to a new build whole once it is served', async () => {
    const dir = anotherBuild(webDir(), scratch);
    const second = buildOf(dir);
    assert.notEqual(second.name, first.name);
    roots['/'] = dir;
    await page.setOfflineMode(false);
    // The page open is its own build whole while the new one comes.
    await page.reload();
    await waitFirstQuestion(page, 'the first question while the new build comes');
    assertWhole(await shown(page), first);
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then(r => r.update()));
    await waitFor('the new build kept, the old one gone', () => page.evaluate(() => caches.keys()),
      names => names.length === 1 && names[0] === `korvale-${second.name}`);
    await page.reload();
    await waitFirstQuestion(page, 'the first question of the new build');
    assertWhole(await shown(page), second);
    // And offline too, the new build alone.
    roots['/'] = path.join(scratch, 'nothing');
    await page.setOfflineMode(true);
    await page.reload();
    await waitFirstQuestion(page, 'the first question of the new build offline');
    assertWhole(await shown(page), second);
  });
});

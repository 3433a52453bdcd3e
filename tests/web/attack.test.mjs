// The page under attack in headless chromium: a storm of bells, play-again
// asked for twice at once, a browser that gives the page no sound, and a
// paste of a megabyte. Each leaves the page as a player needs it: one short
// tone for the storm and no time lost, one run, no error, and the keys taken
// in linear time.
//   node --test tests/web/attack.test.mjs    (KORVALE_WEB: the page's folder)
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { breakAndEnd, serveAndLaunch, waitScreen } from './browser_page.mjs';

const strategy = 'SHOULD I PLAY MY BEST STRATEGY?';
const rowText = screen => screen.rows[screen.y].trimEnd();

// Set up before the page's own scripts: the tones started (page time of
// each), the flashes of the screen's edge, the time the program's host
// spends in the page's calls for keys, and the time the program runs: from
// each wait's end to the next wait.
function watch() {
  window.watched = { tones: [], flashes: 0, hostMs: 0, programMs: 0 };
  if (window.AudioContext) {
    const create = AudioContext.prototype.createOscillator;
    AudioContext.prototype.createOscillator = function createOscillator() {
      window.watched.tones.push(performance.now());
      return create.call(this);
    };
  }
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver(() => {
      if (document.body.classList.contains('flash')) window.watched.flashes += 1;
    }).observe(document.body, { attributes: true, attributeFilter: ['class'] });
  });
  // The module's factory, wrapped as korvale.js defines it: the host's key
  // calls timed.
  let factory;
  Object.defineProperty(window, 'createKorvale', {
    configurable: true,
    get: () => factory,
    set: real => {
      factory = options => {
        const host = options.korvaleHost;
        for (const name of ['input', 'takeInput', 'inputEnded', 'discardInput']) {
          const call = host[name].bind(host);
          host[name] = (...args) => {
            const started = performance.now();
            try {
              return call(...args);
            } finally {
              window.watched.hostMs += performance.now() - started;
            }
          };
        }
        const wait = host.waitInput.bind(host);
        let resumed = performance.now();
        host.waitInput = (...args) => {
          window.watched.programMs += performance.now() - resumed;
          return wait(...args).then(answer => {
            resumed = performance.now();
            return answer;
          });
        };
        return real(options);
      };
    },
  });
}

const watched = page => page.evaluate(() => ({ ...window.watched, tones: window.watched.tones.length }));

describe('the page under attack', () => {
  let server;
  let chromium;
  let url;

  before(async () => {
    ({ server, chromium, url } = await serveAndLaunch());
  });

  after(async () => {
    await chromium?.close();
    server?.close();
  });

  // A fresh page at its first question, watched, and the errors it throws;
  // `setUp` runs before its scripts.
  async function openPage(setUp = () => {}) {
    const page = await chromium.browser.newPage();
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    await page.evaluateOnNewDocument(setUp);
    await page.evaluateOnNewDocument(watch);
    await page.goto(url);
    await waitScreen(page, 'the first question', s => rowText(s) === strategy && s.runs === 1);
    return { page, errors };
  }

  async function closePage(page) {
    page.on('dialog', dialog => dialog.accept());
    await page.close({ runBeforeUnload: false });
  }

  it('sounds a storm of 100,000 bells as one short tone, and loses no time on it', async () => {
    const { page, errors } = await openPage();
    // Bells apart sound apart: Up beeps.
    await page.keyboard.press('ArrowUp');
    await waitScreen(page, 'the first bell', s => s.bells === 1);
    await page.waitForFunction(() => performance.now() - window.watched.tones.at(-1) > 500, { timeout: 5000 });
    await page.keyboard.press('ArrowUp');
    await waitScreen(page, 'the second bell', s => s.bells === 2);
    assert.equal((await watched(page)).tones, 2);
    await page.waitForFunction(() => performance.now() - window.watched.tones.at(-1) > 500, { timeout: 5000 });

    // 255 characters fill the answer; each one past them is refused with a
    // beep; Ctrl-U erases the line.
    const storm = 100000;
    const started = Date.now();
    await page.evaluate(count => window.korvale.terminal.paste(`${'A'.repeat(255 + count)}\x15`), storm);
    const screen = await waitScreen(page, 'the storm over and the line erased',
      s => s.bells === 2 + storm && rowText(s) === strategy && s.x === strategy.length + 1, 60000);
    const ms = Date.now() - started;
    const seen = await watched(page);
    console.log(`a storm of ${storm} bells: ${seen.tones - 2} tone(s), ${ms} ms from the paste to the ` +
      'line erased');
    assert.equal(screen.bells, 2 + storm);
    assert.ok(seen.tones - 2 >= 1 && seen.tones - 2 <= 2, `${seen.tones - 2} tones for the storm`);
    assert.deepEqual(errors, []);
    await closePage(page);
  });

  it('starts one run for two play-again clicks in one task', async () => {
    const { page, errors } = await openPage();
    await page.keyboard.press('Enter');
    await breakAndEnd(page);
    await page.waitForSelector('#again:not([hidden])', { timeout: 5000 });
    await page.evaluate(() => {
      const again = document.getElementById('again');
      again.click();
      again.click();
    });
    await waitScreen(page, 'a fresh run', s => s.runs >= 2 && s.status === null && rowText(s) === strategy);
    await page.keyboard.type('Y');
    await page.keyboard.press('Enter');
    const screen = await waitScreen(page, 'the next question',
      s => rowText(s) === 'DO YOU WANT TO HAVE X OR O ?');
    assert.equal(screen.runs, 2);
    // One run's text, once.
    assert.deepEqual(screen.rows.slice(0, 4).map(row => row.trimEnd()),
      ['                   *** KORVALE ***', '', `${strategy} Y`, 'DO YOU WANT TO HAVE X OR O ?']);
    assert.deepEqual(errors, []);
    await closePage(page);
  });

  // Browsers that give the page no sound: the bell flashes, and no key
  // throws.
  const silent = [
    { name: 'no audio context can be made', setUp: () => {
      window.AudioContext = function AudioContext() { throw new Error('no audio device'); };
    } },
    { name: 'the audio context never resumes', setUp: () => {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        get state() { return 'suspended'; }
        resume() { return Promise.reject(new Error('not allowed to start')); }
      };
    } },
  ];
  for (const { name, setUp } of silent) {
    it(`flashes the bell without an error when ${name}`, async () => {
      const { page, errors } = await openPage(setUp);
      for (let bells = 1; bells <= 3; ++bells) {
        await page.keyboard.press('ArrowUp');
        await waitScreen(page, `bell ${bells}`, s => s.bells === bells);
        await page.waitForFunction(() => !document.body.classList.contains('flash'), { timeout: 5000 });
      }
      await page.keyboard.type('Y');
      await page.keyboard.press('Enter');
      await waitScreen(page, 'the next question', s => rowText(s) === 'DO YOU WANT TO HAVE X OR O ?');
      const seen = await watched(page);
      assert.ok(seen.flashes >= 1, `${seen.flashes} flashes`);
      assert.equal(seen.tones, 0);
      assert.deepEqual(errors, []);
      await closePage(page);
    });
  }

  // The page's own time: from the paste to the line erased on the screen,
  // less the time the program ran.
  it('takes a 1 MB paste in less than a second of the page\'s own time', async () => {
    const { page, errors } = await openPage();
    const size = 1024 * 1024;
    const before = await watched(page);
    const started = Date.now();
    await page.evaluate(count => window.korvale.terminal.paste(`${'B'.repeat(count)}\x15`), size);
    await waitScreen(page, 'the paste taken and the line erased',
      s => s.bells === size - 255 && rowText(s) === strategy && s.x === strategy.length + 1, 120000);
    const ms = Date.now() - started;
    const seen = await watched(page);
    const hostMs = seen.hostMs - before.hostMs;
    const programMs = seen.programMs - before.programMs;
    console.log(`a 1 MB paste: ${ms} ms from the paste to the line erased, the program running ` +
      `${programMs.toFixed(0)} ms of it; ${hostMs.toFixed(0)} ms in the host's key calls`);
    assert.ok(ms - programMs < 1000, `${ms} ms, the program running ${programMs} ms of it`);
    assert.deepEqual(errors, []);
    await closePage(page);
  });
});

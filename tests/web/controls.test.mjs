// The page from the keyboard alone in headless chromium: F2 reaches every
// control and comes back to the game, Tab and Shift+Tab stay the answer's
// own keys; and leaving mid-game asks first, leaving an ended run does not.
//   node --test tests/web/controls.test.mjs    (KORVALE_WEB: the page's folder)
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { breakAndEnd, newDesktopPage, readScreen, serveAndLaunch, waitScreen } from './browser_page.mjs';

const strategy = 'SHOULD I PLAY MY BEST STRATEGY? ';
const rowText = screen => screen.rows[screen.y].trimEnd();

// Where the keyboard is: 'game' for the terminal, else the control's id.
const focus = page => page.evaluate(() => (document.activeElement === window.korvale.terminal.textarea
  ? 'game' : document.activeElement?.id || document.activeElement?.tagName));

// Every control a pointer could use: what is visible and takes focus,
// outside the terminal.
const controls = page => page.evaluate(() => [...document.querySelectorAll('button, input, select, a[href]')]
  .filter(e => !window.korvale.terminal.element.contains(e) && e.getClientRects().length > 0)
  .map(e => e.id));


describe('the page from the keyboard', () => {
  let server;
  let chromium;
  let page;
  let url;

  before(async () => {
    ({ server, chromium, url } = await serveAndLaunch());
    page = await newDesktopPage(chromium);
    await page.goto(url);
    await waitScreen(page, 'the first question', s => rowText(s) === strategy.trimEnd());
  });

  after(async () => {
    await chromium?.close();
    server?.close();
  });

  it('names the key in the help line', async () => {
    assert.match(await page.$eval('#help', help => help.innerText), /F2/);
  });

  it('keeps Tab and Shift+Tab in the answer: blanks, and a beep', async () => {
    await page.keyboard.type('A');
    await page.keyboard.press('Tab');
    // From column 33 to the next multiple of 8.
    let screen = await waitScreen(page, 'the blanks of Tab', s => s.x === 40);
    assert.equal(rowText(screen), `${strategy}A`);
    assert.equal(await focus(page), 'game');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    screen = await waitScreen(page, 'the beep of Shift+Tab', s => s.bells === screen.bells + 1);
    assert.equal(screen.x, 40);
    assert.equal(await focus(page), 'game');
    await page.keyboard.press('Escape');
    await waitScreen(page, 'the answer erased', s => s.x === strategy.length);
  });

  it('reaches every control by F2 and Tab, and comes back to the game by F2', async () => {
    const visit = async () => {
      const reached = [];
      await page.keyboard.press('F2');
      for (let id = await focus(page); id !== 'game' && !reached.includes(id); id = await focus(page)) {
        reached.push(id);
        await page.keyboard.press('Tab');
      }
      // Past the last control Tab goes on round the page; F2 on a control
      // comes back.
      if (await focus(page) !== 'game') await page.keyboard.press('F2');
      return reached;
    };
    const before = await readScreen(page);
    const reached = await visit();
    assert.deepEqual(reached.filter(id => id !== 'BODY'), await controls(page));
    assert.equal(await focus(page), 'game');
    // F2 never reaches the program: the same line, no beep.
    const screen = await readScreen(page);
    assert.equal(rowText(screen), rowText(before));
    assert.equal(screen.bells, before.bells);
    // Shift+Tab back from the second control to the first.
    await page.keyboard.press('F2');
    await page.keyboard.press('Tab');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await focus(page), reached[0]);
    await page.keyboard.press('F2');
    assert.equal(await focus(page), 'game');
    await page.keyboard.type('Y');
    await waitScreen(page, 'the key typed in the game', s => rowText(s) === `${strategy}Y`);
    await page.keyboard.press('Escape');

    // Once the run has ended play-again is there too, and Enter on it plays.
    await breakAndEnd(page);
    await page.waitForSelector('#again:not([hidden])', { timeout: 5000 });
    const ended = await visit();
    assert.deepEqual(ended.filter(id => id !== 'BODY'), await controls(page));
    assert.ok(ended.includes('again'), `reached: ${ended}`);
    await page.keyboard.press('F2');
    while (await focus(page) !== 'again') await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await waitScreen(page, 'a fresh run', s => s.runs === 2 && s.status === null &&
      rowText(s) === strategy.trimEnd());
    assert.equal(await focus(page), 'game');
  });

  it('asks before the page is left while a run is in progress, and not once it has ended', async () => {
    const dialogs = [];
    const answer = dialog => {
      dialogs.push(dialog.type());
      dialog.dismiss();
    };
    page.on('dialog', answer);
    // A key typed: the page has been used, as a browser asks.
    await page.keyboard.type('Y');
    page.evaluate(() => location.reload()).catch(() => {});
    for (const deadline = Date.now() + 10000; dialogs.length === 0;) {
      assert.ok(Date.now() < deadline, 'no question before leaving');
      await new Promise(resolve => setTimeout(resolve, 20));
    }
    assert.deepEqual(dialogs, ['beforeunload']);
    // Staying keeps the run.
    let screen = await readScreen(page);
    assert.equal(screen.runs, 2);
    assert.equal(rowText(screen), `${strategy}Y`);

    await breakAndEnd(page);
    await page.reload({ timeout: 10000 });
    screen = await waitScreen(page, 'the page loaded again', s => s.runs === 1 && s.status === null);
    assert.deepEqual(dialogs, ['beforeunload']);
    page.off('dialog', answer);
  });
});

// The page in a real browser: Debian's chromium loads it from the local
// server and a player plays a whole game with real key events, editing keys
// among them, then plays again, breaks with Ctrl-C through the key wait and
// plays once more. Screenshots at two window sizes go to KORVALE_SHOTS.
//   KORVALE_WEB=build/web node --test tests/web/browser.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { serve } from '../../web/serve.mjs';
import { transcriptsDir } from './scenarios.mjs';
import { launchBrowser, screenRows } from './browser_support.mjs';

const shots = process.env.KORVALE_SHOTS ?? path.join(process.env.KORVALE_WEB, '..', 'web-screenshots');
const moveQuestion = 'YOUR MOVE -- (ROW COL) ?';
const waitMs = 20000;
let server;
let chromium;
let page;
const problems = [];
const requests = [];

before(async () => {
  server = await serve({ '/': process.env.KORVALE_WEB });
  chromium = await launchBrowser();
  page = await chromium.browser.newPage();
  page.on('pageerror', error => problems.push(`page error: ${error.message}`));
  page.on('console', message => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('request', request => requests.push(request.url()));
  await page.setViewport({ width: 1280, height: 800 });
  fs.mkdirSync(shots, { recursive: true });
});

after(async () => {
  await chromium?.close();
  server?.close();
});

const onScreen = text =>
  page.waitForFunction(wanted => {
    const buffer = window.korvale.terminal.buffer.active;
    for (let y = 0; y < 25; ++y) {
      if (buffer.getLine(buffer.baseY + y).translateToString(true).includes(wanted)) return true;
    }
    return false;
  }, { timeout: waitMs }, text);

// The row the cursor is on, and the cursor as the page draws it.
const cursor = () => page.evaluate(() => {
  const terminal = window.korvale.terminal;
  const buffer = terminal.buffer.active;
  const element = terminal.element.querySelector('.xterm-cursor');
  return {
    row: buffer.cursorY + 1,
    col: buffer.cursorX + 1,
    line: buffer.getLine(buffer.baseY + buffer.cursorY).translateToString(true).replace(/ +$/, ''),
    shape: element === null ? 'none'
      : ['underline', 'block', 'bar'].find(s => element.classList.contains(`xterm-cursor-${s}`)),
  };
});

// Until the answer row reads `line` with the cursor on it.
const answerRowIs = line =>
  page.waitForFunction(wanted => {
    const buffer = window.korvale.terminal.buffer.active;
    return buffer.getLine(buffer.baseY + buffer.cursorY).translateToString(true).replace(/ +$/, '') === wanted;
  }, { timeout: waitMs }, line);

// Until the 80x25 grid lies inside the window and fills its width or its
// height but for a few percent.
const gridFits = () =>
  page.waitForFunction(() => {
    const grid = window.korvale.terminal.element.querySelector('.xterm-screen').getBoundingClientRect();
    const room = document.getElementById('screen').getBoundingClientRect();
    return grid.left >= 0 && grid.top >= 0 && grid.right <= room.right && grid.bottom <= room.bottom &&
      (grid.width > room.width * 0.9 || grid.height > room.height * 0.9);
  }, { timeout: waitMs });

const press = async (...keys) => {
  for (const key of keys) await page.keyboard.press(key);
};

test('a whole game, play-again, the break with its key wait, at two window sizes', async () => {
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await onScreen('SHOULD I PLAY MY BEST STRATEGY?');
  await gridFits();

  // The page is the terminal at once: focused, 80x25, light grey on black.
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains('xterm-helper-textarea')), true);
  assert.deepEqual(await page.evaluate(() => [window.korvale.terminal.cols, window.korvale.terminal.rows]), [80, 25]);
  const colours = await page.evaluate(() => {
    const rows = getComputedStyle(window.korvale.terminal.element.querySelector('.xterm-rows'));
    return [rows.color, getComputedStyle(window.korvale.terminal.element.querySelector('.xterm-viewport')).backgroundColor];
  });
  assert.deepEqual(colours, ['rgb(170, 170, 170)', 'rgb(0, 0, 0)']);
  assert.equal(await page.evaluate(() => window.korvale.status), null);

  // The answers of a golden game, typed with the editing keys on the way.
  const answers = fs.readFileSync(path.join(transcriptsDir, 'best_strategy_full_game.in'), 'latin1')
    .split('\r\n').filter(a => a !== '');
  const [strategy, symbol, first, ...moves] = answers;
  const last = moves.pop(); // "N": no other game
  await page.keyboard.type('N');
  await press('Backspace');
  await page.keyboard.type(strategy);
  await answerRowIs(`SHOULD I PLAY MY BEST STRATEGY? ${strategy}`);
  await press('Enter');
  await onScreen('X OR O');
  await page.keyboard.type(`${symbol}\n`.replace('\n', ''));
  await press('Enter');
  await onScreen('GO FIRST');
  await page.keyboard.type(first);
  await press('Enter');

  const bellsAtStart = await page.evaluate(() => window.korvale.bells);
  for (const [i, move] of moves.entries()) {
    await answerRowIs(moveQuestion);
    if (i === 0) {
      // Overwrite after Left; the cursor an underline at the edit position.
      await page.keyboard.type(`${move[0]} X`);
      await press('ArrowLeft');
      await page.keyboard.type(move[2]);
      await answerRowIs(`${moveQuestion} ${move}`);
      assert.deepEqual(await cursor(), { row: 14, col: 29, line: `${moveQuestion} ${move}`, shape: 'underline' });
      // Insert gives the block; End puts overwrite back.
      await press('Insert');
      await page.waitForFunction(() => window.korvale.terminal.element.querySelector('.xterm-cursor-block') !== null, { timeout: waitMs });
      await press('End');
      await page.waitForFunction(() => window.korvale.terminal.element.querySelector('.xterm-cursor-underline') !== null, { timeout: waitMs });
      // Up beeps.
      await press('ArrowUp');
      await page.waitForFunction(n => window.korvale.bells === n + 1, { timeout: waitMs }, bellsAtStart);
    } else if (i === 1) {
      // Ctrl-Z types the character 26, as a terminal without job control.
      await page.keyboard.type(move[0]);
      await page.keyboard.down('Control');
      await press('z');
      await page.keyboard.up('Control');
      await answerRowIs(`${moveQuestion} ${move[0]}\u2192`);
      await press('Backspace');
      await page.keyboard.type(move.slice(1));
    } else if (i === 2) {
      // Home and Delete.
      await page.keyboard.type(`XY${move}`);
      await press('Home', 'Delete', 'Delete');
    } else if (i === 3) {
      // Tab's blanks taken back with Backspace.
      await page.keyboard.type(move[0]);
      await press('Tab');
      await answerRowIs(`${moveQuestion} ${move[0]}`);
      for (let k = 0; k < 6; ++k) await press('Backspace');
      await page.keyboard.type(move[2]);
    } else if (i === 4) {
      // Insert mode: the row goes in before the column.
      await page.keyboard.type(move[2]);
      await press('Home', 'Insert');
      await page.keyboard.type(move.slice(0, 2));
    } else if (i === 5) {
      // A lone Esc erases the line once its wait has passed.
      await page.keyboard.type('ZZZ');
      await press('Escape');
      await answerRowIs(moveQuestion);
      await page.keyboard.type(move);
    } else if (i === 6) {
      // Ctrl-Left to the column, Ctrl-End cuts it off.
      await page.keyboard.type(`${move[0]} Q`);
      await page.keyboard.down('Control');
      await press('ArrowLeft', 'End');
      await page.keyboard.up('Control');
      await page.keyboard.type(move[2]);
    } else {
      await page.keyboard.type(move);
    }
    await answerRowIs(`${moveQuestion} ${move}`);
    await press('Enter');
  }
  const result = fs.readFileSync(path.join(transcriptsDir, 'best_strategy_full_game.out'), 'latin1')
    .split('\r\n').find(line => line.startsWith('YOU HAVE'));
  await onScreen(result);
  await onScreen('DO YOU WANT TO PLAY ANOTHER GAME?');
  assert.equal(await page.evaluate(() => window.korvale.bells), bellsAtStart + 1);
  await page.keyboard.type(last);
  await press('Enter');
  await page.waitForFunction(() => window.korvale.status === 0, { timeout: waitMs });

  // The last screen stays, play-again is offered.
  const ended = await screenRows(page);
  assert.ok(ended.includes('THANKS FOR PLAYING'), ended.join('\n'));
  assert.ok(ended.includes(result), ended.join('\n'));
  assert.equal(await page.$eval('#again', b => b.hidden), false);
  // The button took room from the screen: the font follows.
  await gridFits();
  await page.screenshot({ path: path.join(shots, 'game-over-1280x800.png') });

  // A smaller window: a smaller font, the same grid, inside the window.
  const fontBefore = await page.evaluate(() => window.korvale.terminal.options.fontSize);
  await page.setViewport({ width: 800, height: 500 });
  await page.waitForFunction(f => window.korvale.terminal.options.fontSize < f, { timeout: waitMs }, fontBefore);
  await gridFits();
  assert.deepEqual(await page.evaluate(() => [window.korvale.terminal.cols, window.korvale.terminal.rows]), [80, 25]);
  await page.screenshot({ path: path.join(shots, 'game-over-800x500.png') });

  // Enter plays again: a fresh run on a fresh screen.
  await press('Enter');
  await onScreen('SHOULD I PLAY MY BEST STRATEGY?');
  assert.deepEqual(await page.evaluate(() => [window.korvale.status, window.korvale.runs]), [null, 2]);
  assert.ok(!(await screenRows(page)).includes('THANKS FOR PLAYING'));
  assert.equal(await page.$eval('#again', b => b.hidden), true);

  // The break: Ctrl-C at a question, "*Break*" after the answer, the key
  // wait, then a key ends the run.
  await page.keyboard.type('Y');
  await press('Enter');
  await onScreen('X OR O');
  await page.keyboard.type('O');
  await page.keyboard.down('Control');
  await press('c');
  await page.keyboard.up('Control');
  await onScreen('DO YOU WANT TO HAVE X OR O ? O*Break*');
  await onScreen('Hit any key to return to system');
  assert.equal(await page.evaluate(() => window.korvale.status), null);
  // Keys during the pause before the wait are dropped: press until one is
  // taken.
  const deadline = Date.now() + waitMs;
  while (await page.evaluate(() => window.korvale.status) === null) {
    assert.ok(Date.now() < deadline, 'the key wait took no key');
    await press('x');
    await page.waitForFunction(() => window.korvale.status !== null, { timeout: 100 }).catch(() => {});
  }
  assert.equal(await page.evaluate(() => window.korvale.status), 0);
  assert.ok((await screenRows(page)).includes('DO YOU WANT TO HAVE X OR O ? O*Break*'));
  await page.screenshot({ path: path.join(shots, 'break-800x500.png') });

  // The button plays again too, and the terminal has the keys at once.
  await page.click('#again');
  await onScreen('SHOULD I PLAY MY BEST STRATEGY?');
  assert.equal(await page.evaluate(() => window.korvale.runs), 3);
  await page.keyboard.type('Y');
  await answerRowIs('SHOULD I PLAY MY BEST STRATEGY? Y');

  // The screen-reader mode on its toggle.
  await page.click('#reader');
  await page.waitForFunction(() => window.korvale.terminal.options.screenReaderMode === true &&
    document.querySelector('.xterm-accessibility') !== null, { timeout: waitMs });

  // Nothing but the page's own folder was fetched, and nothing failed.
  const origin = `http://127.0.0.1:${server.address().port}/`;
  assert.deepEqual(requests.filter(url => !url.startsWith(origin)), []);
  assert.deepEqual(problems, []);
});

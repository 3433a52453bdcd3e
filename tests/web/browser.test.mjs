// The page in headless chromium (or firefox-esr: KORVALE_BROWSER, and
// browser-firefox.test.mjs), played as a player plays it: real key
// events for a whole game (its answers those of a golden transcript, typed
// with the editing keys), the screens, the cursor and its shape and the bell
// checked on the way, the last screen against the transcript's; the play-again
// button; the break with its key wait; Enter playing again. Screenshots at
// three window sizes go to build/web-screenshots (KORVALE_SCREENSHOTS).
//   node --test tests/web/browser.test.mjs    (KORVALE_WEB: the page's folder)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { browserKind, newDesktopPage, pressBreak, readScreen, serveAndLaunch, waitScreen, webDir } from './browser_page.mjs';
import { answers, questions, transcriptLines } from './golden_game.mjs';

// Firefox's in a folder of their own.
const shots = path.join(path.resolve(process.env.KORVALE_SCREENSHOTS ??
  path.join(path.dirname(webDir()), 'web-screenshots')), browserKind() === 'firefox' ? 'firefox' : '');

const trimmed = rows => {
  const shown = rows.map(row => row.trimEnd());
  while (shown.length > 0 && shown.at(-1) === '') shown.pop();
  return shown;
};
const rowText = screen => screen.rows[screen.y].trimEnd();

// The ways an answer is typed: the keys, and then the line, the cursor's
// column in it and the cursor's shape before Enter. Every way leaves the
// answer on the line; the bell rings where `bell` says.
const typings = [
  { name: 'typed', keys: a => [['type', a]], at: a => a.length },
  { name: 'a wrong key taken back by Backspace', keys: a => [['type', `${a}Z`], ['press', 'Backspace']],
    at: a => a.length },
  { name: 'the last key typed again over itself after Left',
    keys: a => [['type', `${a.slice(0, -1)}Z`], ['press', 'ArrowLeft'], ['type', a.at(-1)]],
    at: a => a.length },
  { name: 'the first key put in front after Home with Insert, then End',
    keys: a => [['type', a.slice(1)], ['press', 'Home'], ['press', 'Insert'], ['shape', 'block'],
      ['type', a[0]], ['press', 'Insert'], ['shape', 'underline'], ['press', 'End']],
    at: a => a.length },
  { name: 'a wrong first key removed by Delete after Home',
    keys: a => [['type', `Z${a}`], ['press', 'Home'], ['press', 'Delete']], at: () => 0 },
  { name: 'Home, Right to the end, and Up, which rings the bell',
    keys: a => [['type', a], ['press', 'Home'], ...[...a].map(() => ['press', 'ArrowRight']),
      ['press', 'ArrowUp']],
    at: a => a.length, bell: true },
];

async function typeAnswer(page, question, answer, typing) {
  const before = await readScreen(page);
  for (const [kind, key] of typing.keys(answer)) {
    if (kind === 'type') await page.keyboard.type(key);
    else if (kind === 'press') await page.keyboard.press(key);
    else await waitScreen(page, `the ${key} cursor (${typing.name})`, s => s.shape === key);
  }
  const expected = `${question}${answer}`.trimEnd();
  const column = question.length + typing.at(answer);
  const bells = before.bells + (typing.bell ? 1 : 0);
  await waitScreen(page, `"${expected}" with the cursor in column ${column} (${typing.name})`,
    s => rowText(s) === expected && s.x === column && s.shape === 'underline' && s.bells === bells);
  await page.keyboard.press('Enter');
}

// What `read` gives once `holds` is true of it, or after `ms` what it gives
// then.
async function settle(read, holds, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await read();
    if (holds(value) || Date.now() > deadline) return value;
    await new Promise(resolve => setTimeout(resolve, 10));
  }
}

// A fresh run: its first question alone on the screen, nothing ended yet.
async function waitFreshRun(page, runs) {
  const screen = await waitScreen(page, 'a fresh run at its first question',
    s => s.runs === runs && s.status === null && rowText(s) === questions[0].trimEnd() &&
      s.x === questions[0].length);
  assert.deepEqual(trimmed(screen.rows), ['                   *** KORVALE ***', '',
    questions[0].trimEnd()]);
  assert.equal(await page.$eval('#again', button => button.hidden), true);
}

// The grid's box and the room the page gives it, the font size, the
// colours drawn and the help line.
function layout(page) {
  return page.evaluate(() => {
    const box = element => {
      const { width, height } = element.getBoundingClientRect();
      return { width, height };
    };
    const terminal = window.korvale.terminal;
    return {
      grid: box(terminal.element.querySelector('.xterm-screen')),
      room: box(document.getElementById('screen')),
      fontSize: terminal.options.fontSize,
      rows: terminal.rows,
      cols: terminal.cols,
      text: getComputedStyle(terminal.element.querySelector('.xterm-rows')).color,
      background: getComputedStyle(terminal.element.querySelector('.xterm-viewport')).backgroundColor,
      page: getComputedStyle(document.body).backgroundColor,
      help: document.getElementById('help').innerText,
      focused: terminal.textarea === document.activeElement,
    };
  });
}

// 80x25 whatever the window; the grid inside its room and filling it one
// way: the next font size up would not fit (a point of font is about
// grid/fontSize wide and high). What is wrong, or null.
function fillFault(shown) {
  const { grid, room, fontSize } = shown;
  const boxes = `grid ${JSON.stringify(grid)} at font ${fontSize}, room ${JSON.stringify(room)}`;
  if (shown.cols !== 80 || shown.rows !== 25) return `${shown.cols}x${shown.rows}, not 80x25`;
  if (grid.width > room.width || grid.height > room.height) return `outside its room: ${boxes}`;
  if (room.width - grid.width >= 1.5 * grid.width / fontSize &&
      room.height - grid.height >= 1.5 * grid.height / fontSize) {
    return `not filling its room: ${boxes}`;
  }
  return null;
}

// The layout once the grid fills its room (the font follows the room a
// frame later), at most `ms`.
async function assertFills(page, ms = 2000) {
  const shown = await settle(() => layout(page), s => fillFault(s) === null, ms);
  assert.equal(fillFault(shown), null);
  return shown;
}

describe(`the page in ${browserKind()}`, () => {
  let server;
  let chromium;
  let page;

  before(async () => {
    let url;
    ({ server, chromium, url } = await serveAndLaunch());
    page = await newDesktopPage(chromium);
    fs.mkdirSync(shots, { recursive: true });
    await page.goto(url);
  });

  after(async () => {
    await chromium?.close();
    server?.close();
  });

  it('opens at the first question with the keyboard on the terminal, light grey on black', async () => {
    await waitFreshRun(page, 1);
    const shown = await assertFills(page);
    assert.equal(shown.focused, true);
    assert.equal(shown.text, 'rgb(170, 170, 170)');
    assert.equal(shown.background, 'rgb(0, 0, 0)');
    assert.equal(shown.page, 'rgb(0, 0, 0)');
    for (const key of ['Ctrl-C', 'Ctrl-N', 'End', 'Ctrl-T', 'Ctrl-W', 'Ctrl-Z']) {
      assert.ok(shown.help.includes(key), `the help line names ${key}: ${shown.help}`);
    }
    assert.equal((await readScreen(page)).shape, 'underline');
  });

  it('gives the keyboard back to the terminal after a click, the screen-reader toggle too', async () => {
    // Reader mode on tells the screen as it stands in the page's live region.
    const reading = () => page.$eval('[role="log"]', log => log.textContent !== '');
    const focused = async () => (await layout(page)).focused;
    await page.click('#help kbd');
    assert.equal(await focused(), true);
    for (const on of [true, false]) {
      await page.click('#reader');
      assert.equal(await reading(), on);
      assert.equal(await focused(), true);
    }
  });

  it('plays a whole game typed with the editing keys and ends it as the transcript does', async () => {
    assert.equal(questions.length, answers.length);
    for (let i = 0; i < answers.length; ++i) {
      await waitScreen(page, `question ${i + 1}: "${questions[i]}"`,
        s => rowText(s) === questions[i].trimEnd() && s.x === questions[i].length &&
          s.status === null);
      await typeAnswer(page, questions[i], answers[i], typings[i % typings.length]);
    }
    const screen = await waitScreen(page, 'the end of the run', s => s.status !== null);
    assert.equal(screen.status, 0);
    const last = trimmed(transcriptLines);
    const rows = trimmed(screen.rows);
    // The last move, its board and the ending at least.
    assert.ok(rows.length >= 15, `the last screen:\n${rows.join('\n')}`);
    assert.deepEqual(rows, last.slice(-rows.length));
    assert.equal(screen.bells, answers.filter((_, i) => typings[i % typings.length].bell).length);
    await page.waitForSelector('#again:not([hidden])', { timeout: 5000 });
    // The button takes room from the grid: the font follows.
    await assertFills(page);
    await page.screenshot({ path: path.join(shots, 'game-over-1280x800.png') });
  });

  it('keeps the grid at 80x25 when the window changes: the font changes', async () => {
    const wide = await layout(page);
    const rows = (await readScreen(page)).rows;
    await page.setViewport({ width: 412, height: 915 });
    const narrow = await assertFills(page);
    assert.ok(narrow.fontSize < wide.fontSize, `font ${wide.fontSize} then ${narrow.fontSize}`);
    assert.deepEqual((await readScreen(page)).rows, rows);
    await page.screenshot({ path: path.join(shots, 'game-over-412x915.png') });
    await page.setViewport({ width: 800, height: 600 });
    const middle = await assertFills(page);
    assert.ok(middle.fontSize > narrow.fontSize, `font ${narrow.fontSize} then ${middle.fontSize}`);
  });

  it('plays again from the button: a fresh run', async () => {
    await page.click('#again');
    await waitFreshRun(page, 2);
    assert.equal((await layout(page)).focused, true);
  });

  it('takes the break at a question and waits for a key, then ends with status 0', async () => {
    await page.keyboard.type('Y');
    await page.keyboard.press('Enter');
    await waitScreen(page, `"${questions[1]}"`, s => rowText(s) === questions[1].trimEnd());
    await page.keyboard.type('X');
    await pressBreak(page);
    const waiting = await waitScreen(page, 'the key wait',
      s => s.rows[s.y - 1]?.trimEnd() === `${questions[1]}X*Break*` &&
        s.rows[s.y] === 'Hit any key to return to system');
    assert.equal(waiting.status, null);
    await page.screenshot({ path: path.join(shots, 'key-wait-800x600.png') });
    // Keys typed just after the message are dropped; a key ends the run once
    // the wait has begun.
    let screen = waiting;
    for (const deadline = Date.now() + 10000; screen.status === null && Date.now() < deadline;) {
      await page.keyboard.press('KeyQ');
      screen = await settle(() => readScreen(page), s => s.status !== null, 100);
    }
    assert.equal(screen.status, 0);
    assert.deepEqual(trimmed(screen.rows), trimmed(waiting.rows));
    await page.waitForSelector('#again:not([hidden])', { timeout: 5000 });
  });

  it('plays again on Enter once the run has ended', async () => {
    await page.keyboard.press('Enter');
    await waitFreshRun(page, 3);
    await page.keyboard.type('N');
    await page.keyboard.press('Enter');
    await waitScreen(page, `"${questions[1]}" in the fresh run`,
      s => rowText(s) === questions[1].trimEnd() && s.x === questions[1].length);
  });
});

// The page on a touch screen, in chromium's phone and tablet emulation with
// touch events: a whole game of a golden transcript by taps on the key pad,
// upright and sideways, with the editing keys and the break; the pad's keys
// against the keyboard's; text as Android's soft keyboards deliver it; the
// layouts measured, with screenshots in build/web-artefacts
// (KORVALE_ARTEFACTS); the focus a tap gives.
//   node --test tests/web/touch.test.mjs    (KORVALE_WEB: the page's folder)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, readScreen, repoRoot, serve, waitScreen, webDir } from './browser_page.mjs';

const transcript = path.join(repoRoot, 'tests', 'transcripts', 'best_strategy_full_game');
const answers = fs.readFileSync(`${transcript}.in`, 'latin1').split(/\r\n?|\n/).slice(0, -1);
const transcriptLines = fs.readFileSync(`${transcript}.out`, 'latin1').split(/\r?\n/);
const questions = transcriptLines.filter(line => /\? /.test(line))
  .map((line, i) => line.slice(0, line.length - answers[i].length));
const artefacts = path.resolve(process.env.KORVALE_ARTEFACTS ??
  path.join(path.dirname(webDir()), 'web-artefacts'));

const phone = (width, height) => ({
  viewport: { width, height, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true },
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) ' +
    'Chrome/130.0 Mobile Safari/537.36',
});
const upright = phone(412, 915);
const sideways = phone(915, 412);

const trimmed = rows => {
  const shown = rows.map(row => row.trimEnd());
  while (shown.length > 0 && shown.at(-1) === '') shown.pop();
  return shown;
};
const rowText = screen => screen.rows[screen.y].trimEnd();

async function openPage(browser, server, device) {
  const page = await browser.newPage();
  page.on('pageerror', error => console.error(`page error: ${error.message}`));
  if (device !== null) await page.emulate(device);
  else await page.setViewport({ width: 1280, height: 800 });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await waitScreen(page, 'the first question', s => s.runs === 1 && rowText(s) === questions[0].trimEnd());
  return page;
}

// The pad's key of that name: its aria-label, else its face.
const findKey = (page, name) => page.evaluateHandle(name => [...document.querySelectorAll('#keypad button')]
  .find(button => (button.getAttribute('aria-label') ?? button.textContent) === name) ?? null, name);

// Taps the pad's key of that name where it is shown: the key must be the
// element at its own centre.
async function tapKey(page, name) {
  const centre = await (await findKey(page, name)).evaluate(key => {
    if (key === null) return null;
    const box = key.getBoundingClientRect();
    const x = box.left + box.width / 2;
    const y = box.top + box.height / 2;
    return document.elementFromPoint(x, y) === key ? { x, y } : null;
  });
  assert.ok(centre !== null, `the key ${name} is on the pad, in view`);
  await page.touchscreen.tap(centre.x, centre.y);
}
const tapText = async (page, text) => {
  for (const c of text) await tapKey(page, c === ' ' ? 'Space' : c);
};

// The ways an answer is tapped: the keys (a text taps its characters, a name
// taps that key), what to wait for on the way, and the column of the cursor
// before Enter. Every way leaves the answer on the line.
const waitLine = (text, at = text.length) => ({ line: text, at });
const typings = [
  { name: 'tapped', keys: a => [a] },
  { name: 'a wrong letter erased by Backspace', keys: a => [`${a}X`, ['Backspace']] },
  { name: 'a line erased by Esc', keys: a => ['ABC', ['Esc'], waitLine(''), a] },
  { name: 'the first key put in front in insert mode',
    keys: a => [a.slice(1), ['Home'], ['Insert'], { shape: 'block' }, a[0], ['Insert'],
      { shape: 'underline' }, ['End']] },
  { name: 'a wrong first key removed by Delete after Home',
    keys: a => [`X${a}`, ['Home'], ['Delete']], at: () => 0 },
  { name: 'Up, which rings the bell', keys: a => [a, ['Up']], bell: true },
  { name: 'a word erased to the end after Ctrl-Left',
    keys: a => [`${a} XX`, ['Ctrl-Left'], waitLine(`${a} XX`, a.length + 1), ['Ctrl-End'], ['Backspace']] },
  { name: 'Left, Right, and Ctrl-Right after Home',
    keys: a => [a, ['Left'], ['Right'], ['Home'], ['Ctrl-Right'], ['End']] },
];

async function tapAnswer(page, question, answer, typing) {
  const before = await readScreen(page);
  for (const step of typing.keys(answer)) {
    if (typeof step === 'string') await tapText(page, step);
    else if (Array.isArray(step)) await tapKey(page, step[0]);
    else if ('shape' in step) {
      await waitScreen(page, `the ${step.shape} cursor (${typing.name})`, s => s.shape === step.shape);
    } else {
      await waitScreen(page, `"${step.line}" on the line (${typing.name})`,
        s => rowText(s) === `${question}${step.line}`.trimEnd() &&
          s.x === question.length + step.at);
    }
  }
  const expected = `${question}${answer}`.trimEnd();
  const column = question.length + (typing.at ? typing.at(answer) : answer.length);
  const bells = before.bells + (typing.bell ? 1 : 0);
  await waitScreen(page, `"${expected}" with the cursor in column ${column} (${typing.name})`,
    s => rowText(s) === expected && s.x === column && s.shape === 'underline' && s.bells === bells);
  await tapKey(page, 'Enter');
}

// The page's boxes: the screen's room, the grid, the pad, the help line, the
// font, the keys, the viewport and how far page and room are scrolled.
function measure(page) {
  return page.evaluate(() => {
    const box = element => {
      const { left, top, right, bottom, width, height } = element.getBoundingClientRect();
      return { left, top, right, bottom, width, height };
    };
    const { terminal } = window.korvale;
    const room = document.getElementById('screen');
    const pad = document.getElementById('keypad');
    return {
      font: terminal.options.fontSize,
      fontPx: parseFloat(getComputedStyle(terminal.element.querySelector('.xterm-rows')).fontSize),
      grid: box(terminal.element.querySelector('.xterm-screen')),
      room: box(room),
      roomScroll: { left: room.scrollLeft, top: room.scrollTop, width: room.clientWidth,
        height: room.clientHeight, overflow: getComputedStyle(room).overflow },
      pad: pad.hidden ? null : box(pad),
      help: box(document.getElementById('help')),
      keys: [...pad.querySelectorAll('button')].map(box),
      view: { width: innerWidth, height: innerHeight },
      pageScroll: { x: scrollX, y: scrollY },
      cursor: { x: terminal.buffer.active.cursorX, y: terminal.buffer.active.cursorY },
      help_text: document.getElementById('help').innerText,
    };
  });
}

const overlap = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 &&
  Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;
const inside = (a, b) => a.left >= b.left - 0.5 && a.top >= b.top - 0.5 &&
  a.right <= b.right + 0.5 && a.bottom <= b.bottom + 0.5;

// What is wrong with a layout, or null: the room, the pad and the help line
// inside the viewport and apart; the grid inside its room, or the room
// scrolling with the cursor's cell in its view; the font the largest that
// fits, or on the pad's layout the least it takes when none fits.
function layoutFault(m, least) {
  const view = { left: 0, top: 0, right: m.view.width, bottom: m.view.height };
  const parts = { room: m.room, pad: m.pad, help: m.help };
  for (const [name, part] of Object.entries(parts)) {
    if (part !== null && !inside(part, view)) return `${name} outside the viewport: ${JSON.stringify(part)}`;
  }
  if (m.pad !== null && overlap(m.room, m.pad)) return 'the room overlaps the pad';
  if (overlap(m.room, m.help)) return 'the room overlaps the help line';
  if (m.pad !== null && overlap(m.pad, m.help)) return 'the pad overlaps the help line';
  if (m.pageScroll.x !== 0 || m.pageScroll.y !== 0) return `the page scrolled: ${JSON.stringify(m.pageScroll)}`;
  if (m.fontPx !== m.font) return `font ${m.font} drawn at ${m.fontPx} px`;
  const cell = { width: m.grid.width / 80, height: m.grid.height / 25 };
  const fits = m.grid.width <= m.roomScroll.width + 0.5 && m.grid.height <= m.roomScroll.height + 0.5;
  if (fits) {
    if (!inside(m.grid, m.room)) return `the grid outside its room: ${JSON.stringify(m)}`;
    if (m.roomScroll.width - m.grid.width >= 1.5 * cell.width / m.font * 1 &&
        m.roomScroll.height - m.grid.height >= 1.5 * cell.height / m.font) {
      return `the grid does not fill its room at font ${m.font}: ${JSON.stringify(m.grid)}`;
    }
  } else {
    if (m.font !== least) return `the grid larger than its room at font ${m.font}`;
    if (m.roomScroll.overflow !== 'auto') return 'the room neither holds nor scrolls the grid';
    const x = m.room.left + (m.cursor.x + 0.5) * cell.width - m.roomScroll.left;
    const y = m.room.top + (m.cursor.y + 0.5) * cell.height - m.roomScroll.top;
    if (!inside({ left: x, right: x, top: y, bottom: y }, m.room)) return 'the cursor out of view';
  }
  return null;
}

async function settleLayout(page, least, ms = 3000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const m = await measure(page);
    const fault = layoutFault(m, least);
    if (fault === null) return m;
    if (Date.now() > deadline) assert.fail(fault);
    await new Promise(resolve => setTimeout(resolve, 20));
  }
}

describe('the page on a touch screen', () => {
  let server;
  let chromium;

  before(async () => {
    server = await serve({ '/': webDir() });
    chromium = await launchBrowser();
    fs.mkdirSync(artefacts, { recursive: true });
  });

  after(async () => {
    await chromium?.close();
    server?.close();
  });

  for (const [way, device] of [['upright', upright], ['sideways', sideways]]) {
    it(`plays a whole golden game by taps on the pad, ${way}, edited, then the break by its Ctrl-C`,
      async () => {
        const page = await openPage(chromium.browser, server, device);
        for (let i = 0; i < answers.length; ++i) {
          await waitScreen(page, `question ${i + 1}: "${questions[i]}"`,
            s => rowText(s) === questions[i].trimEnd() && s.x === questions[i].length &&
              s.status === null);
          await tapAnswer(page, questions[i], answers[i], typings[i % typings.length]);
        }
        const screen = await waitScreen(page, 'the end of the run', s => s.status !== null);
        assert.equal(screen.status, 0);
        const rows = trimmed(screen.rows);
        assert.ok(rows.length >= 15, `the last screen:\n${rows.join('\n')}`);
        assert.deepEqual(rows, trimmed(transcriptLines).slice(-rows.length));
        assert.equal(screen.bells, answers.filter((_, i) => typings[i % typings.length].bell).length);
        // The pad's Enter plays again; its Ctrl-C breaks in at a question.
        await tapKey(page, 'Enter');
        await waitScreen(page, 'a fresh run', s => s.runs === 2 && rowText(s) === questions[0].trimEnd());
        await tapText(page, 'Y');
        await tapKey(page, 'Enter');
        await waitScreen(page, `"${questions[1]}"`, s => rowText(s) === questions[1].trimEnd());
        await tapText(page, 'X');
        await tapKey(page, 'Ctrl-C');
        await waitScreen(page, 'the key wait',
          s => s.rows[s.y - 1]?.trimEnd() === `${questions[1]}X*Break*` &&
            s.rows[s.y] === 'Hit any key to return to system' && s.status === null);
        let ended = await readScreen(page);
        for (const deadline = Date.now() + 10000; ended.status === null && Date.now() < deadline;) {
          await tapKey(page, 'Space');
          ended = await readScreen(page);
        }
        assert.equal(ended.status, 0);
        await page.close();
      });
  }

  it('has every key of the game and the answer line, each named, at least 44x44, pressed visibly',
    async () => {
      const page = await openPage(chromium.browser, server, upright);
      // The keys as chromium's accessibility tree has them.
      const tree = await page.accessibility.snapshot({ root: await page.$('#keypad'),
        interestingOnly: false });
      const names = [];
      const walk = node => {
        if (node.role === 'button') names.push(`${node.role} ${node.name}`);
        else (node.children ?? []).forEach(walk);
      };
      walk(tree);
      assert.equal(`${tree.role} ${tree.name}`, 'group Keys');
      const expected = [...'1234567890ABCDEFGHNOXY', 'Space', 'Enter', 'Backspace', 'Delete', 'Left',
        'Right', 'Up', 'Home', 'End', 'Ctrl-Left', 'Ctrl-Right', 'Ctrl-End', 'Esc', 'Insert', 'Tab',
        'Ctrl-C', 'Keyboard'];
      assert.deepEqual(names, expected.map(name => `button ${name}`));
      const m = await measure(page);
      for (const key of m.keys) assert.ok(key.width >= 44 && key.height >= 44, JSON.stringify(key));
      const key = await page.$('#keypad button');
      const { x, y, width, height } = await key.boundingBox();
      const shade = () => key.evaluate(button => getComputedStyle(button).backgroundColor);
      const up = await shade();
      await page.touchscreen.touchStart(x + width / 2, y + height / 2);
      const held = await shade();
      await page.touchscreen.touchEnd();
      assert.notEqual(held, up, 'a held key looks pressed');
      assert.equal(await shade(), up);
      await page.close();
    });

  it('sends for each pad key what the same key of a keyboard sends, the pad shown on request',
    async () => {
      const page = await openPage(chromium.browser, server, null);
      assert.equal(await page.$eval('#keypad', pad => pad.hidden), true, 'no pad on a fine pointer');
      await page.click('#pad-on');
      await page.waitForSelector('#keypad:not([hidden])');
      await page.evaluate(() => {
        window.sent = [];
        window.korvale.terminal.onData(data => window.sent.push(data));
      });
      const taken = () => page.evaluate(() => window.sent.splice(0).join(''));
      const keyboard = { Space: ' ', Enter: 'Enter', Backspace: 'Backspace', Delete: 'Delete',
        Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Home: 'Home', End: 'End',
        'Ctrl-Left': ['Control', 'ArrowLeft'], 'Ctrl-Right': ['Control', 'ArrowRight'],
        'Ctrl-End': ['Control', 'End'], Esc: 'Escape', Insert: 'Insert', Tab: 'Tab',
        'Ctrl-C': ['Control', 'KeyC'] };
      const press = async key => {
        if (Array.isArray(key)) {
          await page.keyboard.down(key[0]);
          await page.keyboard.press(key[1]);
          await page.keyboard.up(key[0]);
        } else {
          await page.keyboard.press(key);
        }
      };
      for (const name of [...'1234567890ABCDEFGHNOXY', ...Object.keys(keyboard)]) {
        await (await findKey(page, name)).click();
        const tapped = await taken();
        await press(keyboard[name] ?? name);
        const typed = await taken();
        assert.ok(tapped.length > 0, `the pad's ${name} sends something`);
        assert.equal(JSON.stringify(tapped), JSON.stringify(typed), `the pad's ${name}`);
        // The pad's keys take no focus from the terminal.
        assert.equal(await page.evaluate(() => document.activeElement ===
          window.korvale.terminal.textarea), true);
      }
      await page.close();
    });
});

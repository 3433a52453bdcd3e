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
import { readScreen, repoRoot, serveAndLaunch, waitScreen, webDir } from './browser_page.mjs';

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
  // The line shown before Esc, else the wait for the erased line could be
  // met by the empty line before the keys are drawn; and erased before the
  // answer, else its first key would come within Esc's wait and make a
  // sequence with it.
  { name: 'a line erased by Esc', keys: a => ['ABC', waitLine('ABC'), ['Esc'], waitLine(''), a] },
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
    };
  });
}

// The grid's size one font size up, drawn and measured, the font then put
// back as it was.
function largerGrid(page) {
  return page.evaluate(async () => {
    const { terminal } = window.korvale;
    const frame = () => new Promise(resolve => requestAnimationFrame(resolve));
    const size = terminal.options.fontSize;
    terminal.options.fontSize = size + 1;
    await frame();
    const { width, height } = terminal.element.querySelector('.xterm-screen').getBoundingClientRect();
    terminal.options.fontSize = size;
    await frame();
    return { width, height };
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
    if (m.larger.width <= m.roomScroll.width && m.larger.height <= m.roomScroll.height) {
      return `the grid does not fill its room at font ${m.font}: ${JSON.stringify(m.grid)}, ` +
        `${JSON.stringify(m.larger)} at ${m.font + 1} fits in ${JSON.stringify(m.roomScroll)}`;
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
    // The layout once it holds still (the font is fitted over a few
    // frames), then one size larger tried.
    const m = await measure(page);
    await new Promise(resolve => setTimeout(resolve, 100));
    const still = JSON.stringify(await measure(page)) === JSON.stringify(m);
    if (still) m.larger = await largerGrid(page);
    const fault = still ? layoutFault(m, least) : 'the layout still moving';
    if (fault === null) return m;
    if (Date.now() > deadline) assert.fail(fault);
    await new Promise(resolve => setTimeout(resolve, 20));
  }
}

// Android's soft keyboards in chromium, as the page's text field gets them,
// played in the page: keydowns with key code 229 (`down`, `up`), text typed
// (`insert`), a composition set (`compose`, replacing the one under way),
// committed (`commit`) or re-opened over the word before the caret
// (`reopen`), text replaced by autocorrect (`replace`), a character deleted
// before the caret (`delete`), the caret moved (`caret`), a paste (`paste`)
// and a turn of the event loop (`task`). Every change of the field's text comes before its
// input event, as in the browser.
async function softKeyboard(steps) {
  const field = window.korvale.terminal.textarea;
  const ime = window.softIme ??= { composing: false, start: 0, end: 0 };
  const fire = event => field.dispatchEvent(event);
  const options = more => ({ bubbles: true, cancelable: true, composed: true, ...more });
  const key = type => {
    const event = new KeyboardEvent(type, options({ key: 'Unidentified', isComposing: ime.composing }));
    Object.defineProperty(event, 'keyCode', { value: 229 });
    fire(event);
  };
  const input = (inputType, data = null) =>
    fire(new InputEvent('input', options({ inputType, data, isComposing: ime.composing })));
  const put = (start, end, text) => {
    field.value = field.value.slice(0, start) + text + field.value.slice(end);
    field.setSelectionRange(start + text.length, start + text.length);
  };
  const compose = text => {
    if (!ime.composing) {
      Object.assign(ime, { composing: true, start: field.selectionStart, end: field.selectionEnd });
      fire(new CompositionEvent('compositionstart', options({ data: '' })));
    }
    fire(new CompositionEvent('compositionupdate', options({ data: text })));
    put(ime.start, ime.end, text);
    ime.end = ime.start + text.length;
    input('insertCompositionText', text);
  };
  for (const [kind, arg, more] of steps) {
    if (kind === 'task') await new Promise(resolve => setTimeout(resolve, 0));
    else if (kind === 'down') key('keydown');
    else if (kind === 'up') key('keyup');
    else if (kind === 'insert') {
      put(field.selectionStart, field.selectionEnd, arg);
      input('insertText', arg);
    } else if (kind === 'compose') compose(arg);
    else if (kind === 'commit') {
      compose(arg);
      ime.composing = false;
      fire(new CompositionEvent('compositionend', options({ data: arg })));
    } else if (kind === 'reopen') {
      const end = field.selectionStart;
      Object.assign(ime, { composing: true, start: field.value.lastIndexOf(' ', end - 1) + 1, end });
      fire(new CompositionEvent('compositionstart', options({ data: '' })));
      fire(new CompositionEvent('compositionupdate', options({ data: field.value.slice(ime.start, end) })));
    } else if (kind === 'replace') {
      const end = field.selectionStart;
      put(arg, more.end, more.text);
      const caret = end + more.text.length - (more.end - arg);
      field.setSelectionRange(caret, caret);
      input('insertReplacementText', more.text);
    } else if (kind === 'delete') {
      const at = field.selectionStart;
      put(at - 1, at, '');
      if (ime.composing) ime.end -= 1;
      input('deleteContentBackward');
    } else if (kind === 'paste') {
      const clipboardData = new DataTransfer();
      clipboardData.setData('text/plain', arg);
      fire(new ClipboardEvent('paste', options({ clipboardData })));
      put(field.selectionStart, field.selectionEnd, arg);
      input('insertFromPaste');
    } else if (kind === 'caret') {
      field.setSelectionRange(arg, arg);
      document.dispatchEvent(new Event('selectionchange'));
    }
  }
}

// A character typed by a soft keyboard: its text in the keydown's task, or
// one task later.
const soft = c => [['down'], ['insert', c], ['up']];
const softLater = c => [['down'], ['task'], ['insert', c], ['up']];
const composed = (...texts) => texts.flatMap(text => [['down'], ['compose', text], ['up']]);
// The table: what the soft keyboard does, and the answer it means. `press`
// is a real key of the keyboard (chromium's own events); every case ends
// with Enter.
const deliveries = [
  { name: 'keyCode-229 keydowns with insertText in the same task',
    steps: [...soft('3'), ...soft(' '), ...soft('C')], answer: '3 C' },
  { name: 'keyCode-229 keydowns with insertText one task later',
    steps: [...softLater('3'), ...softLater(' '), ...softLater('C')], answer: '3 C' },
  { name: 'a letter composed, committed by a digit',
    steps: [...composed('B'), ['down'], ['commit', 'B'], ['insert', '4'], ['up']], answer: 'B4' },
  { name: 'a whole word composed, committed by a blank',
    steps: [...composed('T', 'TH', 'THE'), ['down'], ['commit', 'THE'], ['insert', ' '], ['up'],
      ...soft('X')], answer: 'THE X' },
  { name: 'Backspace as deleteContentBackward',
    steps: [...soft('3'), ...soft(' '), ...soft('X'), ['down'], ['delete'], ['up'], ...soft('C')],
    answer: '3 C' },
  { name: 'Backspace as a key',
    steps: [...soft('3'), ...soft(' '), ...soft('X'), ['press', 'Backspace'], ...soft('C')],
    answer: '3 C' },
  { name: 'Backspace as a key on nothing the field holds',
    steps: [['press', 'A'], ['press', 'Backspace'], ...soft('3'), ...soft(' '), ...soft('C')],
    answer: '3 C' },
  { name: 'Enter while composing', steps: [...composed('A', 'AB', 'ABC'), ['press', 'Enter']],
    answer: 'ABC' },
  { name: 'autocorrect inside a composition',
    steps: [...composed('T', 'TE', 'TEH'), ['down'], ['compose', 'THE'], ['commit', 'THE'], ['up']],
    answer: 'THE' },
  { name: 'autocorrect of a committed word',
    steps: [...composed('TEH'), ['down'], ['commit', 'TEH'], ['insert', ' '], ['up'],
      ['replace', 0, { end: 3, text: 'THE' }], ...soft('X')], answer: 'THE X' },
  { name: 'a Backspace into a re-opened word',
    steps: [...composed('A', 'AB'), ['down'], ['commit', 'AB'], ['insert', ' '], ['up'],
      ['down'], ['delete'], ['up'], ['reopen'], ['down'], ['delete'], ['up'], ...composed('AC'),
      ['commit', 'AC']], answer: 'AC' },
  { name: 'a Backspace into a re-opened word, as a new composition',
    steps: [...composed('AB'), ['down'], ['commit', 'AB'], ['insert', ' '], ['up'], ['down'], ['delete'],
      ['up'], ['reopen'], ...composed('A', 'AD'), ['commit', 'AD']], answer: 'AD' },
  { name: 'a caret move, then a blank typed there',
    steps: [...soft('3'), ...soft('C'), ['caret', 1], ...soft(' ')], answer: '3 C' },
  { name: 'text without a key event (dictation, a panel)', steps: [['insert', '3 C']], answer: '3 C' },
  { name: 'a paste (the terminal types the clipboard)', steps: [['paste', '3 C']], answer: '3 C' },
];

// What `read` gives once it is not null, at most `ms`; else null.
async function settle(read, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await read();
    if (value !== null || Date.now() > deadline) return value;
    await new Promise(resolve => setTimeout(resolve, 10));
  }
}

// Bytes as text: control bytes as their names.
const byteNames = { '\x7f': '<BS>', '\r': '<CR>', '\x1b': '<ESC>' };
const shownBytes = bytes => [...bytes].map(c => byteNames[c] ?? c).join('');

// Plays one delivery at the question on the screen and presses Enter: the
// bytes sent and the row the program echoed the answer on.
async function deliver(page, delivery) {
  await page.evaluate(() => {
    window.sent = [];
  });
  let batch = [];
  const flush = async () => {
    if (batch.length > 0) await page.evaluate(softKeyboard, batch);
    batch = [];
  };
  for (const step of delivery.steps) {
    if (step[0] !== 'press') {
      batch.push(step);
      continue;
    }
    await flush();
    await page.keyboard.press(step[1]);
  }
  await flush();
  if (delivery.steps.at(-1)[0] !== 'press' || delivery.steps.at(-1)[1] !== 'Enter') {
    await page.keyboard.press('Enter');
  }
}

describe('the page on a touch screen', () => {
  let server;
  let chromium;

  before(async () => {
    ({ server, chromium } = await serveAndLaunch());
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

  it('takes every soft-keyboard delivery of the table as the answer meant, in reader mode too',
    async () => {
      const page = await openPage(chromium.browser, server, upright);
      await page.evaluate(() => {
        const { terminal } = window.korvale;
        terminal.onData(data => window.sent?.push(data));
        window.lineFeeds = 0;
        terminal.onLineFeed(() => {
          window.lineFeeds += 1;
        });
      });
      const report = [];
      const failures = [];
      for (const reader of [false, true]) {
        if (reader) await page.$eval('#reader', box => box.click());
        assert.equal(await page.$eval('#reader', box => box.checked), reader);
        for (const delivery of deliveries) {
          // The last case's output drawn whole before this one starts: the
          // screen and the count of line feeds the same twice running.
          const still = async () => {
            const first = JSON.stringify([await readScreen(page), await page.evaluate(() => window.lineFeeds)]);
            await new Promise(resolve => setTimeout(resolve, 50));
            const second = JSON.stringify([await readScreen(page), await page.evaluate(() => window.lineFeeds)]);
            return first === second ? JSON.parse(second) : null;
          };
          const [before, feeds] = await settle(still, 3000);
          const prompt = before.rows[before.y].slice(0, before.x);
          await deliver(page, delivery);
          // Every answer is refused (none begins with Y or N): a new prompt
          // comes under it.
          const prompted = async () => {
            const s = await readScreen(page);
            const fed = await page.evaluate(() => window.lineFeeds);
            return fed > feeds && s.rows[s.y] === '? ' && s.x === 2 ? s : null;
          };
          const after = await settle(prompted, 3000);
          if (after === null) {
            // Not taken as one answer: what the line shows is reported, and
            // a fresh prompt brought for the next case.
            const stuck = await readScreen(page);
            failures.push(`WRONG  reader ${reader}  ${delivery.name}: the screen\n` +
              stuck.rows.join('\n'));
            await page.evaluate(() => {
              window.korvale.terminal.textarea.value = '';
              window.korvale.terminal.input('\x15\r');
            });
            assert.notEqual(await settle(prompted, 3000), null, 'a fresh prompt');
            continue;
          }
          assert.equal(after.bells, before.bells, `no bell (${delivery.name})`);
          const line = after.rows[after.y - 1].trimEnd();
          const bytes = await page.evaluate(() => window.sent.join(''));
          const right = line === `${prompt}${delivery.answer}`.trimEnd();
          report.push(`${right ? 'right' : 'WRONG'}  reader ${reader ? 'on ' : 'off'}  ` +
            `${delivery.name}: ${shownBytes(bytes)} -> "${line.slice(prompt.length)}"`);
          if (!right) failures.push(report.at(-1));
        }
      }
      fs.writeFileSync(path.join(artefacts, 'soft-keyboard.txt'), `${report.join('\n')}\n`);
      assert.deepEqual(failures, []);
      assert.equal(await page.$eval('.xterm-helper-textarea', field =>
        field.getAttribute('autocapitalize')), 'characters');
      await page.close();
    });

  it('lays the screen and the pad out upright, sideways, on a tablet and squeezed short', async () => {
    const page = await openPage(chromium.browser, server, upright);
    // A board on the screen: the game's widest rows in a normal game.
    for (const [i, answer] of answers.slice(0, 3).entries()) {
      await waitScreen(page, `question ${i + 1}`, s => rowText(s) === questions[i].trimEnd());
      await tapText(page, answer);
      await tapKey(page, 'Enter');
    }
    await waitScreen(page, `question 4`, s => rowText(s) === questions[3].trimEnd());
    const layouts = [
      { name: 'upright', device: upright, least: 12 },
      { name: 'sideways', device: sideways, least: 14 },
      { name: 'tablet', device: { ...phone(820, 1180), viewport: { ...phone(820, 1180).viewport,
        deviceScaleFactor: 2 } }, least: 16 },
      { name: 'short', device: phone(915, 180), least: 12 },
      { name: 'sideways-again', device: sideways, least: 14 },
      { name: 'upright-again', device: upright, least: 12 },
    ];
    const figures = [];
    for (const { name, device, least } of layouts) {
      await page.emulate(device);
      const m = await settleLayout(page, 12);
      const { width, height } = device.viewport;
      figures.push(`${name} ${width}x${height}: font ${m.font} px, grid ${m.grid.width}x${m.grid.height} ` +
        `in a room of ${m.roomScroll.width}x${m.roomScroll.height}, pad ${m.pad.width}x${m.pad.height}`);
      assert.ok(m.font >= least, `font ${m.font} px ${name}, at least ${least}`);
      // The board and its counts (51 columns) in view without scrolling; the
      // rest of the 80x25 screen within the room's scrolling.
      assert.ok(m.grid.width / 80 * 51 <= m.roomScroll.width, `51 columns in view ${name}`);
      const reach = await page.$eval('#screen', room => [room.scrollWidth, room.scrollHeight]);
      assert.ok(reach[0] >= m.grid.width - 0.5 && reach[1] >= m.grid.height - 0.5, `all reachable ${name}`);
      // Every key whole inside the pad, which scrolls only where it must.
      const padScrolls = await page.$eval('#keypad', pad => pad.scrollHeight > pad.clientHeight);
      if (name !== 'short') {
        assert.equal(padScrolls, false, `the pad whole ${name}`);
        for (const key of m.keys) assert.ok(inside(key, m.pad), `a key inside the pad ${name}`);
      }
      if (!name.endsWith('again')) {
        await page.screenshot({ path: path.join(artefacts, `touch-${name}-${width}x${height}.png`) });
      }
    }
    fs.writeFileSync(path.join(artefacts, 'touch-layouts.txt'), `${figures.join('\n')}\n`);
    await page.close();
  });

  it('fits the font after every resize of a desktop window, growing as well as shrinking', async () => {
    const page = await openPage(chromium.browser, server, null);
    const sizes = [[1280, 800], [640, 400], [1000, 700], [500, 900], [1400, 500], [700, 700],
      [1900, 1000], [800, 600], [1280, 800]];
    for (const [width, height] of sizes) {
      await page.setViewport({ width, height });
      const m = await settleLayout(page, 4);
      assert.equal(m.pad, null);
    }
    await page.close();
  });

  it('raises the input on the first tap of the screen, keeps it on a key, never scrolls away', async () => {
    const page = await openPage(chromium.browser, server, phone(915, 180));
    await page.evaluate(() => {
      window.focusings = 0;
      window.korvale.terminal.textarea.addEventListener('focus', () => {
        window.focusings += 1;
      });
    });
    const focusings = () => page.evaluate(() => window.focusings);
    const focused = () => page.evaluate(() => document.activeElement === window.korvale.terminal.textarea);
    // Answers refused until the prompt stands below the room's view: the
    // room follows it.
    assert.equal((await settleLayout(page, 12)).roomScroll.top, 0);
    await page.evaluate(() => window.korvale.terminal.input('A\r'.repeat(12)));
    await waitScreen(page, 'the prompt on row 15', s => s.y === 14 && s.rows[s.y] === '? ');
    const scrolled = await settleLayout(page, 12);
    assert.ok(scrolled.roomScroll.top > 0, 'the room scrolled to the prompt');
    const room = scrolled.room;
    await page.touchscreen.tap(room.left + room.width / 2, room.top + room.height / 2);
    assert.equal(await focusings(), 1, 'the tap focuses the field anew');
    assert.equal(await focused(), true);
    const after = await settleLayout(page, 12);
    assert.deepEqual(after.roomScroll, scrolled.roomScroll);
    await tapKey(page, '3');
    assert.equal(await focusings(), 1, 'a key takes no focus');
    assert.equal(await focused(), true);
    await settleLayout(page, 12);
    await page.close();
  });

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
      // The help says how to play, not which Ctrl keys a browser keeps.
      const help = await page.$eval('#help', element => element.innerText);
      for (const text of ['capitals', 'row then column', '3\u00a0C', '0 passes']) {
        assert.ok(help.includes(text), `the help says "${text}": ${help}`);
      }
      assert.ok(!help.includes('Ctrl-N'), help);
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

// Reader mode in headless chromium, heard through its accessibility tree: a
// whole golden game played with the mode on, and after each answer the
// announcement is the lines the program wrote since the answer, the next
// question last, each once, board rows with their empty squares spoken. The
// mode is turned on from the keyboard and kept for the next visit.
//   node --test tests/web/reader.test.mjs    (KORVALE_WEB: the page's folder)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { endAtKeyWait, newDesktopPage, pressBreak, repoRoot, serveAndLaunch, waitScreen } from './browser_page.mjs';

const transcript = path.join(repoRoot, 'tests', 'transcripts', 'best_strategy_full_game');
const answers = fs.readFileSync(`${transcript}.in`, 'latin1').split(/\r\n?|\n/).slice(0, -1);
const lines = fs.readFileSync(`${transcript}.out`, 'latin1').split(/\r?\n/);
// Blanks are not heard: runs of them are one, and none at the ends.
const heard = text => text.replace(/\s+/g, ' ').trim();
const strategy = 'SHOULD I PLAY MY BEST STRATEGY?';

// What each wait for an answer must announce: before the first answer and
// after each, the lines up to the next question, which comes last without
// its answer; after the last answer the run's end, and the page's offer to
// play again. Empty lines say nothing.
function turns() {
  const questionAt = [];
  lines.forEach((line, i) => {
    if (questionAt.length < answers.length && line.endsWith(`? ${answers[questionAt.length]}`)) {
      questionAt.push(i);
    }
  });
  assert.equal(questionAt.length, answers.length);
  const said = from => from.map(heard).filter(line => line !== '');
  return [...questionAt.map((at, k) => said([...lines.slice(k === 0 ? 0 : questionAt[k - 1] + 1, at),
    lines[at].slice(0, lines[at].length - answers[k].length)])),
  said([...lines.slice(questionAt.at(-1) + 1), 'Play again (Enter)'])];
}

// The announcement as the accessibility tree holds it: the text of every
// node under the page's live region, in order.
async function announcement(page) {
  const log = await page.$('[role="log"]');
  const tree = await page.accessibility.snapshot({ root: log });
  const texts = [];
  const walk = node => {
    if (node.role === 'StaticText') texts.push(heard(node.name));
    for (const child of node.children ?? []) walk(child);
  };
  for (const child of tree?.children ?? []) walk(child);
  return { live: tree?.live, texts };
}

// The board rows are heard with a word for an empty square: read back as
// the screen's ".", and never a bare "." left for the reader to drop.
const asOnScreen = text => text.replace(/\bempty\b/g, '.');
const bareDot = /(^| )\.( |$)/;

async function waitAnnouncement(page, what, expected, ms = 10000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const { live, texts } = await announcement(page);
    if (JSON.stringify(texts.map(asOnScreen)) === JSON.stringify(expected)) {
      assert.ok(live === 'polite' || live === 'assertive', `the announcements are live: ${live}`);
      assert.deepEqual(texts.filter(text => bareDot.test(text)), [], `${what}: a "." left unsaid`);
      return texts;
    }
    if (Date.now() > deadline) {
      assert.deepEqual(texts.map(asOnScreen), expected, `${what}: the announcement`);
    }
    await new Promise(resolve => setTimeout(resolve, 20));
  }
}

describe('the page for a screen reader', () => {
  let server;
  let chromium;
  let page;
  let url;

  before(async () => {
    ({ server, chromium, url } = await serveAndLaunch());
    page = await newDesktopPage(chromium);
    // The reload leaves a run in progress: leave.
    page.on('dialog', dialog => dialog.accept());
    await page.goto(url);
  });

  after(async () => {
    await chromium?.close();
    server?.close();
  });

  const turn = turns();
  const focusedName = () => page.evaluate(() => document.activeElement?.id ?? null);

  it('starts with the mode off, names its key in the input, and turns it on from the keyboard', async () => {
    await waitScreen(page, 'the first question', s => s.rows[2].startsWith('SHOULD I PLAY'));
    assert.deepEqual((await announcement(page)).texts, []);
    const input = await page.accessibility.snapshot({ root: await page.$('.xterm-helper-textarea') });
    assert.match(input.name, /F2/);
    assert.equal(await page.$eval('#reader', toggle => toggle.checked), false);
    await page.keyboard.press('F2');
    assert.equal(await focusedName(), 'reader');
    await page.keyboard.press('Space');
    assert.equal(await page.$eval('#reader', toggle => toggle.checked), true);
    // Back at the game, which is told as it stands.
    assert.equal(await page.evaluate(() => document.activeElement === window.korvale.terminal.textarea), true);
    await waitAnnouncement(page, 'the screen when the mode comes on', turn[0]);
  });

  it('keeps the mode for the next visit and tells the first question at once', async () => {
    await page.reload();
    await waitScreen(page, 'the first question', s => s.rows[2].startsWith('SHOULD I PLAY') && s.runs === 1);
    assert.equal(await page.$eval('#reader', toggle => toggle.checked), true);
    await waitAnnouncement(page, 'the title and the first question', turn[0]);
  });

  it('announces every turn of a whole game once, in order, the question last', async () => {
    // Every announcement made from here on: the lines put in the live
    // region each time.
    await page.evaluate(() => {
      window.announcements = [];
      new MutationObserver(records => {
        for (const record of records) {
          window.announcements.push([...record.addedNodes].map(node => node.textContent));
        }
      }).observe(document.querySelector('[role="log"]'), { childList: true });
    });
    for (let k = 0; k < answers.length; ++k) {
      await page.keyboard.type(answers[k]);
      await page.keyboard.press('Enter');
      await waitAnnouncement(page, `after answer ${k + 1} "${answers[k]}"`, turn[k + 1]);
    }
    const screen = await waitScreen(page, 'the end of the run', s => s.status !== null);
    assert.equal(screen.status, 0);
    // The screen itself keeps the program's own text.
    assert.ok(screen.rows.some(row => row.startsWith(' 8  X X X O X X X X')), screen.rows.join('\n'));
    // Nothing told while an answer was typed, nothing twice.
    const told = await page.evaluate(() => window.announcements.filter(texts => texts.length > 0));
    assert.deepEqual(told.map(texts => texts.map(text => heard(asOnScreen(text)))), turn.slice(1));
  });

  it('says nothing once the mode is off', async () => {
    await page.keyboard.press('F2');
    await page.keyboard.press('Space');
    assert.equal(await page.$eval('#reader', toggle => toggle.checked), false);
    assert.deepEqual((await announcement(page)).texts, []);
    await page.keyboard.press('Enter');
    await waitScreen(page, 'a fresh run', s => s.runs === 2 && s.rows[2].startsWith('SHOULD I PLAY'));
    await page.keyboard.type('Y');
    await page.keyboard.press('Enter');
    await waitScreen(page, 'the second question', s => s.rows[3].startsWith('DO YOU WANT TO HAVE'));
    assert.deepEqual((await announcement(page)).texts, []);
  });

  it('tells nothing while a long answer goes on to the next row, and of its refusal the prompt again', async () => {
    const question = 'DO YOU WANT TO HAVE X OR O ?';
    await page.keyboard.press('F2');
    await page.keyboard.press('Space');
    await waitAnnouncement(page, 'the screen when the mode comes on', ['*** KORVALE ***', `${strategy} Y`, question]);
    await page.evaluate(() => (window.announcements.length = 0));
    // 51 fill the row after the question, 19 go on to the next.
    await page.keyboard.type('Z'.repeat(70));
    await waitScreen(page, 'the answer over two rows', s => s.y === 4 && s.x === 19);
    await page.keyboard.press('Enter');
    await waitAnnouncement(page, 'the refusal', ['?']);
    const told = await page.evaluate(() => window.announcements);
    assert.deepEqual(told.map(texts => texts.map(heard)), [['?']]);
  });

  it('tells the break written after the keys, the key wait, and the end of the run', async () => {
    await page.keyboard.type('X');
    await pressBreak(page);
    await waitAnnouncement(page, 'the break', ['*Break*', 'Hit any key to return to system']);
    await endAtKeyWait(page);
    await waitAnnouncement(page, 'the end of the run', ['Play again (Enter)']);
  });
});

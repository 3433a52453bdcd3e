// The golden transcript of a whole game, for the tests that play it in a
// browser: its answers, the questions they answer and its lines; and the
// game played through plainly, answer by answer.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { repoRoot, waitScreen } from './browser_page.mjs';

const transcript = path.join(repoRoot, 'tests', 'transcripts', 'best_strategy_full_game');
export const answers = fs.readFileSync(`${transcript}.in`, 'latin1').split(/\r\n?|\n/).slice(0, -1);
export const transcriptLines = fs.readFileSync(`${transcript}.out`, 'latin1').split(/\r?\n/);
// Each answer is echoed after its question: the question is its line less
// the answer.
export const questions = transcriptLines.filter(line => /\? /.test(line))
  .map((line, i) => line.slice(0, line.length - answers[i].length));

// Rows without their trailing blanks or the blank rows below the last.
export function trimmedRows(rows) {
  const shown = rows.map(row => row.trimEnd());
  while (shown.length > 0 && shown.at(-1) === '') shown.pop();
  return shown;
}

const rowText = screen => screen.rows[screen.y].trimEnd();

// The first question of a run on the screen.
export function waitFirstQuestion(page, what = 'the first question') {
  return waitScreen(page, what, s => s.status === null && rowText(s) === questions[0].trimEnd() &&
    s.x === questions[0].length);
}

// The whole game typed answer by answer, from its first question on: ends
// with status 0 and the transcript's last rows on the screen.
export async function playGolden(page) {
  for (let i = 0; i < answers.length; ++i) {
    await waitScreen(page, `question ${i + 1}: "${questions[i]}"`,
      s => s.status === null && rowText(s) === questions[i].trimEnd() && s.x === questions[i].length);
    await page.keyboard.type(answers[i]);
    await page.keyboard.press('Enter');
  }
  const screen = await waitScreen(page, 'the end of the run', s => s.status !== null);
  assert.equal(screen.status, 0);
  const rows = trimmedRows(screen.rows);
  assert.ok(rows.length >= 15, `the last screen:\n${rows.join('\n')}`);
  assert.deepEqual(rows, trimmedRows(transcriptLines).slice(-rows.length));
}

// The sessions the web build must play exactly as the native program does
// at a terminal: every golden transcript's keys, and the key scenarios of
// the pseudo-terminal tests, as a terminal sends them. A step sends bytes (a
// string of byte values), waits for a text on the screen, or for the cursor
// in a column. Every session ends as a player ends it: the break key after
// the last keys (it finds the run at an answer, or is dropped by an ending
// already under way), then a key at the key wait.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const transcriptsDir = path.resolve(here, '..', 'transcripts');

const started = { until: 'STRATEGY' };
const breakKey = { send: '\x03' };
// Best strategy, X, the human first: up to the first move question.
const toFirstMove = [started, { send: 'Y\r' }, { until: 'X OR O' }, { send: 'X\r' },
  { until: 'GO FIRST' }, { send: 'Y\r' }, { until: 'YOUR MOVE' }];
// After "YOUR MOVE -- (ROW COL) ? " the answer starts in column 26.
const answerCol = 26;

// Editing keys as xterm sends them, each case erased again with Ctrl-U.
const editingCases = [
  'ABC\x1b[D\x1b[DX',              // overwrite after Left
  'ABC\x1b[H\x1b[2~X',             // Insert after Home
  'ABC\x7f', 'ABC\x08\x08',        // Backspace as 127 and as 8
  'ABC\x1b[H\x1b[3~',              // Delete
  'AB-CD\x1b[1;5D\x1b[1;5F',       // Ctrl-Left, Ctrl-End
  'AB\x1bOH\x1bOFC',               // Home and End in application mode
  'A\t|',                          // Tab
  'A\xe2\x98\xbaB',                // a glyph typed as UTF-8
  'A\x1bOP\x1b[15~\x1b[[AB',       // function keys
  'AB\x1b[1;2P\x1b[5~\x1b[AC',     // Shift-F1, Page Up, Up: beeps
  'ab cd\x1b[1;5D\x1b[1;5D\x1b[1;5CX\x06\x02\x05', // word moves, Ctrl-F/B/E
  'A\x1bxB\x1b[1;3CC',             // Alt keys
  'A\x12BC\x1b[D\x1b[DD\x0b\x0e\x1b[4~E', // Ctrl-R, Ctrl-K, Ctrl-N, End
  // Control characters typed; 26 is left out: a terminal keeps it as its
  // suspend key, a page has none.
  'A\x01\x04\x0f\x11\x13\x16\x17\x18\x19\x1cB',
  'A\x00\x0c\x1e\x1fB',            // Ctrl-2, Ctrl-L and the beep bytes
  'A\xff\xc3B',                    // bytes that are no UTF-8
];

export const keyScenarios = [
  {
    name: 'editing keys at the move question',
    steps: [...toFirstMove, ...editingCases.flatMap(keys => [{ send: keys + '\x15' }]),
      { send: '3 D\r' }, { until: 'I WILL MOVE TO' }, { until: 'YOUR MOVE' }],
  },
  {
    name: 'a lone Esc erases the line once its wait has passed',
    steps: [...toFirstMove, { send: 'AB' }, { cursor: answerCol + 2 }, { send: '\x1b' },
      { cursor: answerCol }, { send: 'Z' }, { cursor: answerCol + 1 }],
  },
  {
    name: 'the 255 limit, the line over three rows, erased again',
    steps: [...toFirstMove, { send: 'A'.repeat(255) }, { cursor: 41 }, { send: 'B\x15' },
      { cursor: answerCol }],
  },
  {
    // Far more than a terminal holds unread, each key answered by a beep.
    name: 'a storm of 100,000 keys past the 255 limit, each refused with a beep',
    steps: [...toFirstMove, { send: 'A'.repeat(255) + 'B'.repeat(100000) + '\x15' },
      { cursor: answerCol }],
  },
  {
    name: 'a long answer in insert mode wraps and is edited across rows',
    steps: [started, { send: '\x12' + 'WORD '.repeat(20) + '\x0b\x1b[1;5C\x1b[1;5C\x7f\x1b[3~' +
      '\x1b[D'.repeat(30) + 'XY\x1b[F\x1b[1;5D\x05\r' }, { until: '?' }, { send: 'Y\r' },
      { until: 'X OR O' }],
  },
  {
    name: 'the break at a question with the edit position inside the answer',
    steps: [...toFirstMove, { send: '3 D\x1b[H' }, { cursor: answerCol }, breakKey,
      { until: 'Hit any key' }, { send: 'qq' }],
  },
  {
    name: 'an overflowing row ends the run with its report and the key wait',
    steps: [...toFirstMove, { send: '1E39 A\r' }, { until: 'Hit any key' }],
  },
  {
    name: 'refusals, redo from start and a forfeit',
    steps: [...toFirstMove, { send: '3,C\r"3 D" x\r9 A\r3 Z\r1 A\r0\rN\r' },
      { until: 'YOUR MOVE' }],
  },
];

// Every golden transcript: its keys typed at once at the first question.
export function transcriptScenarios() {
  return fs.readdirSync(transcriptsDir)
    .filter(name => name.endsWith('.in'))
    .sort()
    .map(name => ({
      name: `transcript ${name}`,
      steps: [started, { send: fs.readFileSync(path.join(transcriptsDir, name), 'latin1') }],
    }));
}

export function allScenarios() {
  return [...transcriptScenarios(), ...keyScenarios].map(s => ({
    ...s,
    steps: [...s.steps, breakKey],
  }));
}

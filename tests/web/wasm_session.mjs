// The web build under node: the program's module on @xterm/headless, the
// screen a page would show, played from the same steps as the native
// program behind a pseudo-terminal (tests/web/pty_replay.cpp).
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { KorvaleHost, startRun } from '../../web/korvale-host.js';

const require = createRequire(import.meta.url);
const { Terminal } = require('../../web/node_modules/@xterm/headless');

export const keyWaitText = 'Hit any key to return to system';
export const waitMs = 20000;

// The module's factory and its compiled WebAssembly, from the folder the
// build wrote them to.
export async function loadProgram(dir) {
  const factory = require(path.resolve(dir, 'korvale.js'));
  const compiled = await WebAssembly.compile(fs.readFileSync(path.resolve(dir, 'korvale.wasm')));
  return { factory, compiled };
}

// One run of the program on a fresh 80x25 terminal. As at a terminal whose
// line discipline turns LF into CR LF, the emulator takes a line feed as a
// new line.
export class WasmSession {
  constructor(program) {
    this.program = program;
    // No scrollback, as in the page: the screen is all there is.
    this.screen = new Terminal({ rows: 25, cols: 80, scrollback: 0, convertEol: true, allowProposedApi: true });
    this.bells = 0;
    this.status = null;
    this.changed = () => {};
    this.screen.onBell(() => (this.bells += 1));
    this.screen.onWriteParsed(() => this.changed());
    this.host = new KorvaleHost({
      write: bytes => this.screen.write(bytes),
      errorLine: text => console.error(text),
      ended: status => {
        this.status = status;
        this.changed();
      },
    });
  }

  start() {
    return startRun(this.program.factory, this.program.compiled, this.host);
  }

  send(bytes) {
    this.host.input(bytes);
  }

  // Resolves once `done(this)` holds, checked after every change of the
  // screen and at the end of the run; rejects after `ms`.
  waitUntil(done, what, ms = waitMs) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.changed = () => {};
        reject(new Error(`${what} did not come:\n${this.rows().join('\n')}`));
      }, ms);
      const check = () => {
        if (!done(this)) return;
        clearTimeout(timer);
        this.changed = () => {};
        resolve();
      };
      this.changed = check;
      // What is written is parsed later: check again once it is.
      this.screen.write('', check);
    });
  }

  rows() {
    const buffer = this.screen.buffer.active;
    const rows = [];
    // Trailing blanks removed, written or not, as the native replay gives them.
    for (let y = 0; y < 25; ++y) rows.push(buffer.getLine(buffer.baseY + y).translateToString(true).replace(/ +$/, ''));
    return rows;
  }

  contains(text) {
    return this.rows().some(row => row.includes(text));
  }

  cursorCol() {
    // Past the last column (a full row waiting to wrap) the cursor shows in it.
    return Math.min(this.screen.buffer.active.cursorX + 1, 80);
  }

  // The screen as the native replay writes it: rows, cursor, bells, status.
  dump() {
    const buffer = this.screen.buffer.active;
    const core = this.screen._core.coreService;
    const shape = core.decPrivateModes.cursorStyle === 'underline' ? 'underline' : 'block';
    return [
      ...this.rows(),
      `cursor ${buffer.cursorY + 1} ${this.cursorCol()} ${core.isCursorHidden ? 'hidden' : 'shown'} ${shape}`,
      `bells ${this.bells}`,
      `status ${this.status}`,
      '',
    ].join('\n');
  }

  // Plays the steps, then ends the run as a player would: a key once the key
  // wait shows, again until the program has ended.
  async play(steps) {
    await this.start();
    for (const step of steps) {
      if (step.send !== undefined) {
        this.send(step.send);
      } else if (step.until !== undefined) {
        await this.waitUntil(s => s.contains(step.until), `"${step.until}"`);
      } else if (step.cursor !== undefined) {
        await this.waitUntil(s => s.cursorCol() === step.cursor, `cursor column ${step.cursor}`);
      }
    }
    const deadline = Date.now() + waitMs;
    while (this.status === null) {
      if (Date.now() > deadline) throw new Error(`the run did not end:\n${this.rows().join('\n')}`);
      if (this.contains(keyWaitText)) this.send('x');
      await this.waitUntil(s => s.status !== null, 'the end', 50).catch(() => {});
    }
    await new Promise(resolve => this.screen.write('', resolve));
  }
}

// The steps in the native replay's own form.
export function stepsText(steps) {
  const hex = text => Buffer.from(text, 'latin1').toString('hex');
  return steps
    .map(step =>
      step.send !== undefined
        ? `send ${hex(step.send)}`
        : step.until !== undefined
          ? `until ${Buffer.from(step.until, 'utf8').toString('hex')}`
          : `cursor ${step.cursor}`)
    .join('\n') + '\n';
}

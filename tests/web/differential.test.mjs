// The web build leaves the same screen as the native program at a terminal:
// every scenario of scenarios.mjs played into both, the native program
// behind a pseudo-terminal (libvterm its screen), the web build under node
// (@xterm/headless its screen). Their bytes differ: the native program
// sends at each wait what changed since the last, the page every change as
// it comes (its reader mode follows the lines as they are written); each
// side's own tests hold its bytes.
//   KORVALE_NATIVE=build/korvale KORVALE_REPLAY=.../korvale_pty_replay
//   KORVALE_WASM=build/wasm/web node --test tests/web/differential.test.mjs
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { allScenarios } from './scenarios.mjs';
import { WasmSession, loadProgram, stepsText } from './wasm_session.mjs';

const run = promisify(execFile);
const native = process.env.KORVALE_NATIVE;
const replay = process.env.KORVALE_REPLAY;
const program = await loadProgram(process.env.KORVALE_WASM);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvale-web-'));

async function playNative(name, steps) {
  const base = path.join(scratch, name.replace(/[^A-Za-z0-9]+/g, '_'));
  fs.writeFileSync(`${base}.steps`, stepsText(steps));
  await run(replay, [native, `${base}.steps`, `${base}.out`, `${base}.screen`]);
  return { output: fs.readFileSync(`${base}.out`), screen: fs.readFileSync(`${base}.screen`, 'utf8') };
}

test('web build against the native program at a terminal', { concurrency: Number(process.env.KORVALE_JOBS ?? 4) }, async t => {
  await Promise.all(allScenarios().map(scenario =>
    t.test(scenario.name, async () => {
      const wasm = new WasmSession(program);
      const [nativeRun] = await Promise.all([playNative(scenario.name, scenario.steps),
                                             wasm.play(scenario.steps)]);
      assert.equal(wasm.dump(), nativeRun.screen);
    })));
});

// The web build writes the same bytes as the native program at a terminal,
// and leaves the same screen: every scenario of scenarios.mjs played into
// both, the native program behind a pseudo-terminal (libvterm its screen),
// the web build under node (@xterm/headless its screen).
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
      const bytes = wasm.outputAtTerminal();
      // The first difference, shown with what leads to it.
      let at = 0;
      while (at < bytes.length && bytes[at] === nativeRun.output[at]) ++at;
      assert.ok(at === bytes.length && at === nativeRun.output.length,
                `the output differs at byte ${at} of ${bytes.length} (native ${nativeRun.output.length}): ` +
                `web ${JSON.stringify(bytes.subarray(Math.max(0, at - 40), at + 20).toString('latin1'))}, ` +
                `native ${JSON.stringify(nativeRun.output.subarray(Math.max(0, at - 40), at + 20).toString('latin1'))}`);
    })));
});

// The web build on two streams that are not terminals writes every golden
// transcript byte for byte, as the native program does through pipes.
//   KORVALE_WASM=build/wasm/web node --test tests/web/streams.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { KorvaleHost, startRun } from '../../web/korvale-host.js';
import { transcriptsDir } from './scenarios.mjs';
import { loadProgram } from './wasm_session.mjs';

const program = await loadProgram(process.env.KORVALE_WASM);

function runOnStreams(input) {
  return new Promise(resolve => {
    const output = [];
    const host = new KorvaleHost({
      write: bytes => output.push(Buffer.from(bytes)),
      errorLine: text => output.push(Buffer.from(`[error line ${text}]`)),
      ended: status => resolve({ output: Buffer.concat(output), status }),
    }, false);
    host.input(input);
    host.endInput();
    startRun(program.factory, program.compiled, host);
  });
}

test('golden transcripts through the web build', async t => {
  for (const name of fs.readdirSync(transcriptsDir).filter(n => n.endsWith('.in')).sort()) {
    await t.test(name, async () => {
      const base = path.join(transcriptsDir, name.slice(0, -3));
      const { output, status } = await runOnStreams(fs.readFileSync(`${base}.in`));
      assert.equal(status, 0);
      assert.ok(output.equals(fs.readFileSync(`${base}.out`)),
                `${name}: the output differs from ${base}.out`);
    });
  }
});

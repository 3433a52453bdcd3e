// The web build's number form against the native build's, float for float:
// every 4099th bit pattern, as the suite's exhaustive check strides them
// (that check holds the native texts to MPFR's exact expansion). A block
// that differs is listed pattern by pattern to name the first difference.
//   KORVALE_NATIVE_PROBE=.../korvale_number_text_probe
//   KORVALE_WASM_PROBE=.../korvale_web_number_text_probe.js
//   node --test tests/web/numbers.test.mjs
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { test } from 'node:test';
import { promisify } from 'node:util';

const run = promisify(execFile);
const stride = '4099';
const big = { maxBuffer: 1 << 26 };
const native = (...args) => run(process.env.KORVALE_NATIVE_PROBE, [stride, ...args], big);
const wasm = (...args) => run(process.execPath, [process.env.KORVALE_WASM_PROBE, stride, ...args], big);

test('number texts of every 4099th float: the web build as the native build', async () => {
  const [a, b] = await Promise.all([native(), wasm()]);
  const nativeBlocks = a.stdout.split('\n');
  const wasmBlocks = b.stdout.split('\n');
  assert.equal(nativeBlocks.length, 4097);  // 4096 blocks and the last line end
  const differing = nativeBlocks.findIndex((line, i) => line !== wasmBlocks[i]);
  if (differing < 0) return;
  const first = `0x${nativeBlocks[differing].split(' ')[0]}`;
  const [x, y] = await Promise.all([native(first), wasm(first)]);
  const nativeTexts = x.stdout.split('\n');
  const wasmTexts = y.stdout.split('\n');
  const at = nativeTexts.findIndex((line, i) => line !== wasmTexts[i]);
  assert.fail(`native "${nativeTexts[at]}", web "${wasmTexts[at]}"`);
});

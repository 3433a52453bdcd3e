// The page's host under node, without the program: the keys handed to it
// reach the program in order, exactly as given, however they come and are
// taken; the program's waits; and keys taken in time that grows with their
// number, not with its square.
//   node --test tests/web/host.test.mjs
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { KorvaleHost } from '../../web/korvale-host.js';

const quiet = { write() {}, errorLine() {}, ended() {} };

// Everything the host holds, taken `room` bytes at a time.
function takeAll(host, room) {
  const parts = [];
  for (let part = host.takeInput(room); part.length > 0; part = host.takeInput(room)) {
    assert.ok(part.length <= room, `${part.length} bytes taken with room for ${room}`);
    parts.push(...part);
  }
  return parts;
}

describe('the host', () => {
  it('hands over every byte in order, however the keys come and are taken', () => {
    const bytes = n => Array.from({ length: n }, (_, i) => (i * 7 + 3) & 0xff);
    // Pieces of keys as the page and the tests give them, and the room of
    // each take.
    const cases = [
      { name: 'one string, one take', pieces: ['3 C\r'], room: 4096 },
      { name: 'strings of byte values, a byte at a time', pieces: ['Y\r', 'X\r', '\xff\x00'], room: 1 },
      { name: 'characters above 255 keep their low byte', pieces: ['\u0141\u2603'], room: 2 },
      { name: 'arrays and Uint8Arrays mixed', pieces: [[1, 2, 3], new Uint8Array([4, 5]), 'AB'], room: 3 },
      { name: 'takes across many pieces', pieces: bytes(300).map(b => [b]), room: 7 },
      { name: 'a piece far larger than the room', pieces: [new Uint8Array(bytes(10000))], room: 4096 },
      { name: 'empty pieces among them', pieces: ['', 'A', [], 'B', new Uint8Array(0)], room: 5 },
    ];
    const valuesOf = piece => (typeof piece === 'string'
      ? [...Array(piece.length).keys()].map(i => piece.charCodeAt(i) & 0xff) : [...piece]);
    for (const { name, pieces, room } of cases) {
      const host = new KorvaleHost(quiet);
      for (const piece of pieces) host.input(piece);
      assert.deepEqual(takeAll(host, room), pieces.flatMap(valuesOf), name);
    }
  });

  it('takes keys that come between takes after those before them', () => {
    const host = new KorvaleHost(quiet);
    host.input('ABCDE');
    assert.deepEqual([...host.takeInput(2)], [65, 66]);
    host.input('FG');
    assert.deepEqual([...host.takeInput(4)], [67, 68, 69, 70]);
    host.input([72]);
    assert.deepEqual(takeAll(host, 10), [71, 72]);
  });

  it('drops the keys not yet taken at discardInput, and takes new ones after', () => {
    const host = new KorvaleHost(quiet);
    host.input('ABC');
    host.takeInput(1);
    host.discardInput();
    assert.equal(host.takeInput(10).length, 0);
    host.input('Z');
    assert.deepEqual(takeAll(host, 10), [90]);
  });

  it('ends the input once it has ended and every key is taken', () => {
    const host = new KorvaleHost(quiet, false);
    host.input('AB');
    host.endInput();
    assert.equal(host.inputEnded(), false);
    host.takeInput(1);
    assert.equal(host.inputEnded(), false);
    host.takeInput(1);
    assert.equal(host.inputEnded(), true);
  });

  it('wakes the program at the next keys, or at its time limit, and tells the sink of each wait', async () => {
    let waits = 0;
    const host = new KorvaleHost({ ...quiet, waiting: () => (waits += 1) });
    host.input('A');
    // Keys there: no wait at all.
    assert.equal(await host.waitInput(-1), true);
    assert.equal(waits, 0);
    host.takeInput(1);
    const woken = host.waitInput(-1);
    assert.equal(waits, 1);
    host.input('B');
    assert.equal(await woken, true);
    host.takeInput(1);
    assert.equal(await host.waitInput(1), false);
    assert.equal(waits, 2);
  });

  // Linear: well under a second for these; a queue that moves what is left
  // at every take needs many seconds for the paste (its time grows fourfold
  // from 4 to 8 MB), and a list of pieces shifted one by one for the keys.
  it('takes 16 MB of keys pasted at once, and 1 M keys typed one by one, in linear time', () => {
    const size = 16 * 1024 * 1024;
    const pasted = new KorvaleHost(quiet);
    let started = performance.now();
    pasted.input('A'.repeat(size));
    let taken = 0;
    for (let part = pasted.takeInput(4096); part.length > 0; part = pasted.takeInput(4096)) {
      taken += part.length;
    }
    const pasteMs = performance.now() - started;
    assert.equal(taken, size);

    const typed = new KorvaleHost(quiet);
    started = performance.now();
    const key = new Uint8Array([66]);
    for (let i = 0; i < size / 16; ++i) typed.input(key);
    taken = 0;
    for (let part = typed.takeInput(4096); part.length > 0; part = typed.takeInput(4096)) {
      taken += part.length;
    }
    const typedMs = performance.now() - started;
    assert.equal(taken, size / 16);
    console.log(`16 MB pasted: ${pasteMs.toFixed(0)} ms; 1 M keys one by one: ${typedMs.toFixed(0)} ms`);
    assert.ok(pasteMs < 2000, `16 MB pasted took ${pasteMs} ms`);
    assert.ok(typedMs < 2000, `1 M keys one by one took ${typedMs} ms`);
  });
});

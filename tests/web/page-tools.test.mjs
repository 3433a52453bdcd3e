// The page's tools under node: the server (a malformed URL, the busy port,
// the compressed twins it serves, the host faults it can play), the twins
// `make web-dist` writes, and build-page's refusal of a pattern that matches
// nothing.
//   node --test tests/web/page-tools.test.mjs
import assert from 'node:assert/strict';
import { execFile, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { compress } from '../../web/compress.mjs';
import { serve } from '../../web/serve.mjs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'web');

// One request with a raw path: the status, the headers and the body.
function get(port, rawPath, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: rawPath, headers }, response => {
      const chunks = [];
      response.on('data', chunk => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
        body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

describe('the server', () => {
  let dir;
  let server;
  let port;
  const text = 'KORVALE '.repeat(200);

  before(async () => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvale-serve-'));
    fs.writeFileSync(path.join(dir, 'index.html'), '<!DOCTYPE html>');
    fs.writeFileSync(path.join(dir, 'page.js'), text);
    fs.writeFileSync(path.join(dir, 'xterm.css'), text);
    compress(dir);
    server = await serve({ '/': dir });
    port = server.address().port;
  });

  after(() => {
    server?.close();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  it('answers a malformed URL with 400 and goes on serving', async () => {
    for (const bad of ['/%', '/%E0%A4%A', '/x%zz']) {
      assert.equal((await get(port, bad)).status, 400, bad);
    }
    assert.equal((await get(port, '/')).status, 200);
    assert.equal((await get(port, '/../etc/passwd')).status, 404);
  });

  it('serves the twin of the encoding the browser takes, the best first', async () => {
    const cases = [
      ['gzip, deflate, br', 'br', zlib.brotliDecompressSync],
      ['gzip', 'gzip', zlib.gunzipSync],
      ['br;q=1.0, gzip;q=0.8', 'br', zlib.brotliDecompressSync],
      ['', undefined, body => body],
      ['identity', undefined, body => body],
    ];
    for (const [accepted, encoding, decode] of cases) {
      const answer = await get(port, '/page.js', { 'Accept-Encoding': accepted });
      assert.equal(answer.headers['content-encoding'], encoding, accepted);
      assert.equal(answer.headers.vary, 'Accept-Encoding');
      assert.equal(answer.headers['content-type'], 'text/javascript; charset=utf-8');
      assert.equal(decode(answer.body).toString(), text, accepted);
    }
  });

  it('never serves a twin older than its file', async () => {
    const file = path.join(dir, 'page.js');
    const later = new Date(Date.now() + 60000);
    fs.utimesSync(file, later, later);
    const answer = await get(port, '/page.js', { 'Accept-Encoding': 'br, gzip' });
    assert.equal(answer.headers['content-encoding'], undefined);
    assert.equal(answer.body.toString(), text);
  });

  it("plays a host's faults: another type, headers of its own", async () => {
    const faulty = await serve({ '/': dir }, 0, { types: { '.css': 'application/octet-stream' },
      headers: { 'X-Content-Type-Options': 'nosniff' } });
    try {
      const answer = await get(faulty.address().port, '/xterm.css');
      assert.equal(answer.headers['content-type'], 'application/octet-stream');
      assert.equal(answer.headers['x-content-type-options'], 'nosniff');
      assert.equal((await get(port, '/xterm.css')).headers['content-type'], 'text/css; charset=utf-8');
    } finally {
      faulty.close();
    }
  });

  it('says that a busy port is taken and how to choose another, and exits with 1', async () => {
    const holder = net.createServer();
    await new Promise(resolve => holder.listen(0, '127.0.0.1', resolve));
    const busy = holder.address().port;
    try {
      const run = await new Promise(resolve => {
        const child = execFile('node', [path.join(web, 'serve.mjs'), dir, String(busy)],
          (error, stdout, stderr) => resolve({ status: child.exitCode, stdout, stderr }));
      });
      assert.equal(run.status, 1);
      assert.equal(run.stdout, '');
      assert.equal(run.stderr, `Port ${busy} on 127.0.0.1 is taken by another program: choose ` +
        `another, e.g. \`make web-run WEB_PORT=${busy + 1}\`.\n`);
    } finally {
      holder.close();
    }
  });
});

describe('the compressed twins', () => {
  it('are the files compressed, none for a file they would not shrink', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvale-twins-'));
    try {
      fs.mkdirSync(path.join(dir, 'icons'));
      fs.writeFileSync(path.join(dir, 'index.html'), 'KORVALE '.repeat(100));
      fs.writeFileSync(path.join(dir, 'icons', 'shrinks.svg'), '<svg></svg>'.repeat(50));
      fs.writeFileSync(path.join(dir, 'icons', 'noise.png'), Buffer.from([1, 200, 7, 99]));
      compress(dir);
      const names = fs.readdirSync(dir, { recursive: true }).map(String).sort();
      assert.deepEqual(names, ['icons', 'icons/noise.png', 'icons/shrinks.svg', 'icons/shrinks.svg.br',
        'icons/shrinks.svg.gz', 'index.html', 'index.html.br', 'index.html.gz']);
      const html = fs.readFileSync(path.join(dir, 'index.html'));
      assert.deepEqual(zlib.gunzipSync(fs.readFileSync(path.join(dir, 'index.html.gz'))), html);
      assert.deepEqual(zlib.brotliDecompressSync(fs.readFileSync(path.join(dir, 'index.html.br'))), html);
      // Again: the same bytes, no twin of a twin.
      const before = fs.readFileSync(path.join(dir, 'index.html.gz'));
      compress(dir);
      assert.deepEqual(fs.readdirSync(dir, { recursive: true }).map(String).sort(), names);
      assert.deepEqual(fs.readFileSync(path.join(dir, 'index.html.gz')), before);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('build-page', () => {
  let scratch;

  before(() => {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvale-build-page-'));
  });

  after(() => {
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
  });

  // build-page run on a copy of the page's sources, `spoil` applied to it,
  // with a stand-in program: its status and error output.
  function buildCopy(name, spoil) {
    const sources = path.join(scratch, name);
    fs.cpSync(web, sources, { recursive: true, filter: from => !from.includes('node_modules') });
    fs.symlinkSync(path.join(web, 'node_modules'), path.join(sources, 'node_modules'));
    spoil(sources);
    const program = path.join(scratch, `${name}-program`);
    fs.mkdirSync(program);
    fs.writeFileSync(path.join(program, 'korvale.js'), 'var createKorvale = () => {};\n');
    fs.writeFileSync(path.join(program, 'korvale.wasm'), '\0asm');
    const run = spawnSync('node', [path.join(sources, 'build-page.mjs'), program,
      path.join(scratch, `${name}-out`), path.join(scratch, `${name}.html`)], { encoding: 'utf8' });
    return { status: run.status, stderr: run.stderr };
  }

  it('builds from the sources as they are', { skip: !fs.existsSync(path.join(web, 'node_modules')) &&
    'no web/node_modules: `make web` installs it' }, () => {
    assert.deepEqual(buildCopy('intact', () => {}), { status: 0, stderr: '' });
  });

  const spoils = [
    ['index.html', '@CSP@'], ['index.html', '@SCRIPT@'], ['index.html', '@KORVALE_WASM@'],
    ['index.html', '<link rel="manifest"'], ['sw.js', '@FILES@'],
  ];
  for (const [file, pattern] of spoils) {
    it(`fails where ${pattern} is not in ${file}`, { skip: !fs.existsSync(path.join(web, 'node_modules')) &&
      'no web/node_modules: `make web` installs it' }, () => {
      const run = buildCopy(`without-${pattern.replace(/\W+/g, '')}`, sources => {
        const at = path.join(sources, file);
        fs.writeFileSync(at, fs.readFileSync(at, 'utf8').replaceAll(pattern, 'gone'));
      });
      assert.notEqual(run.status, 0);
      assert.match(run.stderr, /matches nothing in/);
    });
  }
});

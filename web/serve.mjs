// A static server for the page's folder on 127.0.0.1, for playing and for
// the tests: `node web/serve.mjs DIR [PORT]` prints the address to open.
// A file's compressed twin beside it (NAME.br, NAME.gz, as `make web-dist`
// writes them) goes to a browser that takes its encoding.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};
// The encodings of the twins, the one preferred first.
const encodings = [['br', '.br'], ['gzip', '.gz']];

const isFile = file => fs.existsSync(file) && fs.statSync(file).isFile();

// The file `name` (a decoded URL path) stands for under `roots`, or null.
function fileFor(roots, name) {
  if (name.endsWith('/')) name += 'index.html';
  const prefix = Object.keys(roots)
    .filter(p => name.startsWith(p))
    .sort((a, b) => b.length - a.length)[0];
  if (prefix === undefined) return null;
  const root = path.resolve(roots[prefix]);
  const file = path.resolve(root, '.' + name.slice(prefix.length - 1));
  return file.startsWith(root + path.sep) && isFile(file) ? file : null;
}

// Serves the files of `roots` (URL prefix to folder, '/' first or last; read
// at every request, so a test may point a prefix elsewhere); resolves to the
// server once it listens, rejects when it cannot listen. A host's faults, for
// the tests, in `host`: `types` (extension to Content-Type, in place of the
// right ones) and `headers` (added to every answer).
export function serve(roots, port = 0, host = {}) {
  const server = http.createServer((request, response) => {
    let file;
    try {
      file = fileFor(roots, decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname));
    } catch {
      response.writeHead(400, { 'Content-Type': 'text/plain' });
      response.end('bad request\n');
      return;
    }
    if (file === null) {
      response.writeHead(404, { 'Content-Type': 'text/plain', ...host.headers });
      response.end('not found\n');
      return;
    }
    const extension = path.extname(file);
    const headers = {
      'Content-Type': host.types?.[extension] ?? types[extension] ?? 'application/octet-stream',
      'Cache-Control': 'no-cache',
      ...host.headers,
    };
    // A twin only as new as its file or newer: never a stale one.
    const accepted = String(request.headers['accept-encoding'] ?? '').split(/\s*,\s*/)
      .map(part => part.split(';')[0]);
    const twin = encodings.find(([encoding, suffix]) => accepted.includes(encoding) &&
      isFile(file + suffix) && fs.statSync(file + suffix).mtimeMs >= fs.statSync(file).mtimeMs);
    if (encodings.some(([, suffix]) => isFile(file + suffix))) headers.Vary = 'Accept-Encoding';
    if (twin !== undefined) headers['Content-Encoding'] = twin[0];
    response.writeHead(200, headers);
    fs.createReadStream(twin === undefined ? file : file + twin[1]).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve(server);
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2] ?? 'build/web';
  const port = Number(process.argv[3] ?? 8080);
  try {
    const server = await serve({ '/': dir }, port);
    console.log(`KORVALE is served at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
  } catch (error) {
    if (error.code !== 'EADDRINUSE') throw error;
    console.error(`Port ${port} on 127.0.0.1 is taken by another program: choose another, ` +
                  `e.g. \`make web-run WEB_PORT=${port + 1}\`.`);
    process.exit(1);
  }
}

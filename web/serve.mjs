// A static server for the page's folder on 127.0.0.1, for playing and for
// the tests: `node web/serve.mjs DIR [PORT]` prints the address to open.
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
};

// Serves the files of `roots` (URL prefix to folder, '/' first or last);
// resolves to the server once it listens.
export function serve(roots, port = 0) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith('/')) name += 'index.html';
    const prefix = Object.keys(roots)
      .filter(p => name.startsWith(p))
      .sort((a, b) => b.length - a.length)[0];
    const root = prefix === undefined ? null : path.resolve(roots[prefix]);
    const file = root === null ? null : path.resolve(root, '.' + name.slice(prefix.length - 1));
    if (file === null || !file.startsWith(root + path.sep) || !fs.existsSync(file) ||
        !fs.statSync(file).isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
      'Cache-Control': 'no-cache',
    });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise(resolve => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2] ?? 'build/web';
  const server = await serve({ '/': dir }, Number(process.argv[3] ?? 8080));
  console.log(`KORVALE is served at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
}

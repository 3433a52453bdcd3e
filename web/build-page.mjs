// Lays out the page's folder: index.html with the page's script inline and
// a Content-Security-Policy that lets it load nothing but that script and
// the files beside it, the program's korvale.js and korvale.wasm, and
// xterm.js with its CSS.
//   node web/build-page.mjs PROGRAM_DIR OUT_DIR
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [programDir, outDir] = process.argv.slice(2);
if (!programDir || !outDir) {
  console.error('usage: node web/build-page.mjs PROGRAM_DIR OUT_DIR');
  process.exit(2);
}

// The page's module with every module it imports from this folder put in
// place of its import, each once, the first time it is imported: one inline
// script, no further fetch. A module's exports become plain declarations.
const inlined = new Set();
function inline(name) {
  if (inlined.has(name)) return '';
  inlined.add(name);
  return fs.readFileSync(path.join(here, name), 'utf8')
    .replace(/^import .* from '\.\/([\w-]+\.js)';\n/gm, (_, imported) => inline(imported))
    .replace(/^export /gm, '');
}
const script = `\n${inline('page.js')}`;
const hash = crypto.createHash('sha256').update(script).digest('base64');
// xterm.js writes its own style elements, hence the inline styles.
const csp = [
  "default-src 'none'",
  `script-src 'self' 'sha256-${hash}' 'wasm-unsafe-eval'`,
  "style-src 'self' 'unsafe-inline'",
  "connect-src 'self'",
  "font-src 'self'",
  "img-src 'self' data:",
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');
const html = fs.readFileSync(path.join(here, 'index.html'), 'utf8')
  .replace('@CSP@', () => csp)
  .replace('@SCRIPT@', () => script);

fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });
fs.writeFileSync(path.join(outDir, 'index.html'), html);
const xterm = path.join(here, 'node_modules', '@xterm', 'xterm');
// The source map stays behind: the page never fetches it.
fs.writeFileSync(path.join(outDir, 'xterm.js'),
                 fs.readFileSync(path.join(xterm, 'lib', 'xterm.js'), 'utf8')
                   .replace(/\n\/\/# sourceMappingURL=.*\n?$/, '\n'));
fs.copyFileSync(path.join(xterm, 'css', 'xterm.css'), path.join(outDir, 'xterm.css'));
for (const name of ['korvale.js', 'korvale.wasm']) {
  fs.copyFileSync(path.join(programDir, name), path.join(outDir, name));
  fs.chmodSync(path.join(outDir, name), 0o644);
}

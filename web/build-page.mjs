// Lays out the page's folder, and the same page in one file:
//   - OUT_DIR: index.html with the page's script and xterm.js inline and a
//     Content-Security-Policy that lets it load nothing but its inline
//     scripts and the files beside it: the program's korvale.js and
//     korvale.wasm, xterm.js's CSS (each named by its content, so that no
//     cache pairs the files of two builds), the web app manifest and its
//     icons, and the service worker that keeps the build for offline play;
//   - ONE_FILE (optional): the page with every file inside it, the module
//     in base64, for opening from disk.
//   node web/build-page.mjs PROGRAM_DIR OUT_DIR [ONE_FILE]
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [programDir, outDir, oneFile] = process.argv.slice(2);
if (!programDir || !outDir) {
  console.error('usage: node web/build-page.mjs PROGRAM_DIR OUT_DIR [ONE_FILE]');
  process.exit(2);
}

// `text` with `pattern` replaced; a pattern that matches nothing is a fault
// of this script or of the file it reads, never to be passed over.
function replaced(text, pattern, by, what) {
  let matched = false;
  const result = text[typeof pattern === 'string' ? 'replaceAll' : 'replace'](pattern, (...match) => {
    matched = true;
    return typeof by === 'function' ? by(...match) : by;
  });
  if (!matched) throw new Error(`build-page: ${pattern} matches nothing in ${what}`);
  return result;
}

const sha256 = data => crypto.createHash('sha256').update(data);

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

const xterm = path.join(here, 'node_modules', '@xterm', 'xterm');
// The source map stays behind: the page never fetches it.
const xtermJs = replaced(fs.readFileSync(path.join(xterm, 'lib', 'xterm.js'), 'utf8'),
                         /\n\/\/# sourceMappingURL=.*\n?$/, '\n', 'xterm.js');
// The files named by their content: name.HASH.ext.
const named = [
  ['XTERM_CSS', 'xterm.css', fs.readFileSync(path.join(xterm, 'css', 'xterm.css'))],
  ['KORVALE_JS', 'korvale.js', fs.readFileSync(path.join(programDir, 'korvale.js'))],
  ['KORVALE_WASM', 'korvale.wasm', fs.readFileSync(path.join(programDir, 'korvale.wasm'))],
].map(([key, name, data]) => {
  const dot = name.lastIndexOf('.');
  const hash = sha256(data).digest('hex').slice(0, 12);
  return { key, name: `${name.slice(0, dot)}.${hash}${name.slice(dot)}`, data };
});
const icons = fs.readdirSync(path.join(here, 'icons')).sort()
  .map(name => ({ name: `icons/${name}`, data: fs.readFileSync(path.join(here, 'icons', name)) }));
const manifest = { name: 'manifest.webmanifest',
  data: fs.readFileSync(path.join(here, 'manifest.webmanifest')) };

// Every inline script of `html`, as a Content-Security-Policy source.
const scriptHashes = html => [...html.matchAll(/<script(?![^>]*\ssrc=)[^>]*>([\s\S]*?)<\/script>/g)]
  .filter(([tag]) => !/type="application\/octet-stream"/.test(tag))
  .map(([, body]) => `'sha256-${sha256(body).digest('base64')}'`).join(' ');
// xterm.js writes its own style elements, hence the inline styles.
const policy = (html, own) => [
  "default-src 'none'",
  `script-src ${own ? "'self' " : ''}${scriptHashes(html)} 'wasm-unsafe-eval'`,
  `style-src ${own ? "'self' " : ''}'unsafe-inline'`,
  ...(own ? ["connect-src 'self'", "font-src 'self'", "img-src 'self' data:", "manifest-src 'self'",
    "worker-src 'self'"] : ["img-src data:"]),
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

// A script or style put inside its element, which its text must not close.
const inside = (text, name) => {
  if (/<\/(script|style)|<!--/i.test(text)) throw new Error(`build-page: ${name} cannot go inline`);
  return text;
};
const template = replaced(replaced(fs.readFileSync(path.join(here, 'index.html'), 'utf8'),
                                   '@SCRIPT@', () => inside(script, 'page.js'), 'index.html'),
                          '@XTERM_JS@', () => inside(xtermJs, 'xterm.js'), 'index.html');

// The page in its folder: the files by their names; the build named by all
// that it holds.
let html = template;
for (const file of named) html = replaced(html, `@${file.key}@`, file.name, 'index.html');
html = replaced(html, '@CSP@', () => policy(html, true), 'index.html');
const build = sha256([html, ...named.map(f => f.name), manifest.data, ...icons.map(i => i.data)]
  .join('\n')).digest('hex').slice(0, 16);
html = replaced(html, '@BUILD@', build, 'index.html');
const files = ['index.html', ...named.map(f => f.name), manifest.name, ...icons.map(i => i.name)];
const worker = replaced(replaced(fs.readFileSync(path.join(here, 'sw.js'), 'utf8'),
                                 '@BUILD@', build, 'sw.js'),
                        '@FILES@', JSON.stringify(files), 'sw.js');

fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(path.join(outDir, 'icons'), { recursive: true });
for (const file of [{ name: 'index.html', data: html }, ...named, manifest, ...icons,
  { name: 'sw.js', data: worker }]) {
  fs.writeFileSync(path.join(outDir, file.name), file.data, { mode: 0o644 });
}

// The page in one file: each file's tag becomes the file itself.
if (oneFile) {
  const file = key => named.find(f => f.key === key);
  const svg = icons.find(i => i.name.endsWith('.svg'));
  let one = template;
  one = replaced(one, /<link rel="icon" href="[^"]*"/, () =>
    `<link rel="icon" href="data:image/svg+xml;base64,${svg.data.toString('base64')}"`, 'index.html');
  one = replaced(one, /<link rel="manifest"[^>]*>\n/, '', 'index.html');
  one = replaced(one, /<link rel="preload" id="korvale-wasm"[^>]*>/, () =>
    `<script type="application/octet-stream" id="korvale-wasm">${
      file('KORVALE_WASM').data.toString('base64')}</script>`, 'index.html');
  one = replaced(one, /<link rel="stylesheet" href="@XTERM_CSS@" id="xterm-css">/, () =>
    `<style id="xterm-css">${inside(String(file('XTERM_CSS').data), 'xterm.css')}</style>`,
  'index.html');
  one = replaced(one, /<link rel="preload" href="@\w+@" as="\w+">\n/g, '', 'index.html');
  one = replaced(one, /<script src="@KORVALE_JS@"( id="[\w-]+")><\/script>/, (_, id) =>
    `<script${id}>${inside(String(file('KORVALE_JS').data), 'korvale.js')}</script>`, 'index.html');
  one = replaced(one, '@CSP@', () => policy(one, false), 'index.html');
  one = replaced(one, '@BUILD@', build, 'index.html');
  fs.writeFileSync(oneFile, one, { mode: 0o644 });
}

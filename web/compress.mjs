// Writes beside every file of the page's folder its compressed twins, for a
// host that serves them (and web/serve.mjs does): NAME.gz (gzip -9, without
// a name or time of its own) and NAME.br (brotli at its best), both from
// node's own zlib, the same bytes from any clone. A twin no smaller than its
// file (an image, already compressed) is left out.
//   node web/compress.mjs DIR
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const twins = ['.gz', '.br'];

export function compress(dir) {
  const names = fs.readdirSync(dir, { recursive: true }).map(String).sort()
    .filter(name => fs.statSync(path.join(dir, name)).isFile() &&
      !twins.includes(path.extname(name)));
  for (const name of names) {
    const file = path.join(dir, name);
    const data = fs.readFileSync(file);
    const made = {
      '.gz': zlib.gzipSync(data, { level: 9 }),
      '.br': zlib.brotliCompressSync(data, {
        params: { [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
          [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length },
      }),
    };
    for (const suffix of twins) {
      if (made[suffix].length < data.length) fs.writeFileSync(`${file}${suffix}`, made[suffix]);
    }
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  if (!process.argv[2]) {
    console.error('usage: node web/compress.mjs DIR');
    process.exit(2);
  }
  compress(process.argv[2]);
}

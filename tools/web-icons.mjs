// Draws the page's PNG icons from its SVG one in headless chromium:
// web/icons/korvale-192.png and korvale-512.png, committed beside it.
//   node tools/web-icons.mjs    (after `npm ci` in tests/web, the browser's driver)
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser, repoRoot } from '../tests/web/browser_page.mjs';

const icons = path.join(repoRoot, 'web', 'icons');
const svg = fs.readFileSync(path.join(icons, 'korvale.svg'), 'utf8');
const chromium = await launchBrowser();
try {
  const page = await chromium.browser.newPage();
  for (const size of [192, 512]) {
    await page.setViewport({ width: size, height: size });
    await page.setContent(`<body style="margin:0">${svg.replace('<svg ',
      `<svg width="${size}" height="${size}" `)}</body>`);
    await page.screenshot({ path: path.join(icons, `korvale-${size}.png`) });
  }
} finally {
  await chromium.close();
}

// One first visit of the page on a slow link, as DevTools throttles it
// (Network.emulateNetworkConditions), in a browser context of its own (no
// cache, no service worker): when the first paint came and what it showed,
// and when the first question stood on the screen.
import fs from 'node:fs';
import path from 'node:path';
import { PredefinedNetworkConditions } from 'puppeteer-core';
import { compress } from '../../web/compress.mjs';

// DevTools' presets: its "3G" is puppeteer's "Slow 3G".
export const links = {
  'Slow 4G': PredefinedNetworkConditions['Slow 4G'],
  '3G': PredefinedNetworkConditions['Slow 3G'],
};

// Two copies of the page's folder in `scratch`: its files alone (`plain`),
// and with their compressed twins (`compressed`), whatever `dir` holds.
export function pageCopies(dir, scratch) {
  const copies = { plain: path.join(scratch, 'plain'), compressed: path.join(scratch, 'compressed') };
  for (const copy of Object.values(copies)) {
    fs.cpSync(dir, copy, { recursive: true, filter: from => !/\.(gz|br)$/.test(from) });
  }
  compress(copies.compressed);
  return copies;
}

// Milliseconds from the start of the navigation: `paint`, the first
// contentful paint, with `loadingLine` whether the loading line was all the
// page showed then (no terminal yet); `question`, the first question drawn.
export async function throttledLoad(browser, url, link, question) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.evaluateOnNewDocument(() => {
      window.firstPaint = new Promise(resolve => {
        new PerformanceObserver(list => {
          const paint = list.getEntriesByName('first-contentful-paint')[0];
          if (!paint) return;
          const status = document.getElementById('status');
          resolve({ paint: paint.startTime, loadingLine: document.querySelector('.xterm') === null &&
            status !== null && status.checkVisibility() && /Loading KORVALE/.test(status.textContent) });
        }).observe({ type: 'paint', buffered: true });
      });
    });
    const session = await page.createCDPSession();
    await session.send('Network.enable');
    await session.send('Network.setCacheDisabled', { cacheDisabled: true });
    await session.send('Network.emulateNetworkConditions', { offline: false, ...link,
      downloadThroughput: link.download, uploadThroughput: link.upload });
    await page.goto(url, { waitUntil: 'domcontentloaded', timeout: 60000 });
    const shown = await page.waitForFunction(text => {
      const terminal = window.korvale?.terminal;
      if (!terminal) return false;
      const buffer = terminal.buffer.active;
      for (let y = 0; y < terminal.rows; ++y) {
        if (buffer.getLine(y).translateToString(true).trimEnd() === text) return performance.now();
      }
      return false;
    }, { polling: 10, timeout: 60000 }, question);
    const questionAt = await shown.jsonValue();
    const first = await page.evaluate(() => window.firstPaint);
    return { ...first, question: questionAt };
  } finally {
    await context.close();
  }
}

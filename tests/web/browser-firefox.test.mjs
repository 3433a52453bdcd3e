// The browser test in Debian's firefox-esr, over WebDriver BiDi.
//   node --test tests/web/browser-firefox.test.mjs    (KORVALE_WEB: the page's folder)
process.env.KORVALE_BROWSER = 'firefox';
await import('./browser.test.mjs');

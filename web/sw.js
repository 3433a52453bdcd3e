// The page's service worker: every file of one build in a cache of that
// build's own, so that the page plays offline and never pairs the files of
// two builds. A new build's worker takes over once it holds all its files;
// the page already open keeps what it has loaded, and the next visit is the
// new build whole. build-page.mjs fills in the build and its files.
const build = '@BUILD@';
const files = @FILES@;
const cacheName = `korvale-${build}`;

// The files straight from the host (never from the browser's own cache, which
// may hold another build's index.html), and the page only if it is this
// build's.
async function keep() {
  const cache = await caches.open(cacheName);
  await Promise.all(files.map(async name => {
    const response = await fetch(name, { cache: 'reload' });
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    if (name === 'index.html' &&
        !(await response.clone().text()).includes(`name="korvale-build" content="${build}"`)) {
      throw new Error('index.html is of another build');
    }
    await cache.put(name, response.clone());
    if (name === 'index.html') await cache.put('./', response);
  }));
}

self.addEventListener('install', event => {
  event.waitUntil(keep().then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(name => name.startsWith('korvale-') && name !== cacheName)
      .map(name => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// This build's files from its cache (a query string makes no other file);
// anything else from the network.
self.addEventListener('fetch', event => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(cacheName)
    .then(cache => cache.match(event.request, { ignoreSearch: true }))
    .then(kept => kept ?? fetch(event.request)));
});

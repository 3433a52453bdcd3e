// The page kept for playing offline: once it has loaded over http, the
// service worker (sw.js) keeps this build's files for the next visits.
export function keepOffline() {
  if (location.protocol === 'file:' || !('serviceWorker' in navigator)) return;
  // After the page's own files, so as not to slow the first visit.
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch(error => {
      console.warn(`the page is not kept for offline play: ${error.message}`);
    });
  });
}

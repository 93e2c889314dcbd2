// The page's service worker: the game's files from a cache, so that it starts and plays with the
// network gone. The build writes the table below (each file and the hash of its content), so a
// new build is a new worker: it fetches only the files whose content changed, and the next visit
// runs them.
'use strict';

const FILES = /*FILES*/ {};
const CACHE = 'plimbo-files';

// The cache key of a file's current content.
function keyOf(path) {
  return new URL(path + '?content=' + FILES[path], self.location).href;
}

// The file a request asks for, or null when it is not one of the game's (another origin, the
// ranking server, anything else the page may load).
function fileOf(request) {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return null;
  const scope = new URL(self.registration.scope).pathname;
  if (!url.pathname.startsWith(scope)) return null;
  let name = url.pathname.slice(scope.length);
  if (name === '' && request.mode === 'navigate') name = 'index.html';
  return Object.prototype.hasOwnProperty.call(FILES, name) ? name : null;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const path of Object.keys(FILES)) {
      const key = keyOf(path);
      if (await cache.match(key)) continue;
      // Past the browser's HTTP cache: what is stored must be this content, not an older copy.
      const answer = await fetch(new Request(path, { cache: 'no-store' }));
      if (!answer.ok) throw new Error(path + ': HTTP ' + answer.status);
      await cache.put(key, answer);
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const keep = new Set(Object.keys(FILES).map(keyOf));
    const cache = await caches.open(CACHE);
    for (const request of await cache.keys()) {
      if (!keep.has(request.url)) await cache.delete(request);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const name = fileOf(event.request);
  if (!name) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(keyOf(name));
    return kept || fetch(event.request);
  })());
});

// The game's service worker: after one visit the game starts and plays with no network.
// It keeps this version's files (their names carry their content's hash, so a cached one
// is never stale) in a cache of its own; the page itself is asked of the network first,
// so a new version is seen as soon as there is one, and the cache answers when there is
// none. A new version is a new worker: it fills its cache, takes over and drops the old.
const VERSION = 'HUE_VERSION';
const CACHE = 'hue-rush-' + VERSION;
const FILES = /*HUE_CACHED*/[];
const PAGE_WAIT_MS = 4000;  // a network that does not answer counts as none

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('hue-rush-') && k !== CACHE)
                                                      .map((k) => caches.delete(k))))
                      .then(() => self.clients.claim()));
});

function page(request) {
  return caches.open(CACHE).then((cache) => {
    const network = fetch(request).then((response) => {
      if (response.ok) cache.put('./', response.clone());
      return response;
    });
    const cached = cache.match('./');
    const late = new Promise((resolve) => setTimeout(resolve, PAGE_WAIT_MS)).then(() => cached);
    return Promise.race([network, late.then((r) => r || network)]).then((r) => r || network)
        .catch(() => cached.then((r) => r || Promise.reject(new Error('offline, and the game was never cached'))));
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  if (request.mode === 'navigate' || url.pathname === scope.pathname || url.pathname === scope.pathname + 'index.html') {
    event.respondWith(page(request));
    return;
  }
  event.respondWith(caches.match(request).then((hit) => hit || fetch(request)));
});

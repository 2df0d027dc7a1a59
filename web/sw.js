// Tarn's service worker: keeps the page's files for use offline, and gives
// its answers the cross-origin isolation headers, so that a host that cannot
// send them still runs the threaded engine (after one reload).
'use strict';
var CACHE = 'tarn-v1';
// The page and the single-threaded engine, which runs anywhere; the threaded
// build's files are kept as a page that uses them fetches them.
var FILES = ['./', 'index.html', 'style.css', 'icon.svg', 'pieces.js', 'board.js', 'app.js', 'engine-worker.js',
  'tarn-rules.js', 'tarn-rules.wasm', 'tarn.js', 'tarn.wasm'];
self.addEventListener('install', function (e) {
  e.waitUntil(caches.open(CACHE).then(function (c) { return c.addAll(FILES); })
    .then(function () { return self.skipWaiting(); }));
});
self.addEventListener('activate', function (e) { e.waitUntil(self.clients.claim()); });
function isolated(response) {
  if (!response || response.status === 0 || response.type === 'opaque') return response;
  var headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers: headers });
}
self.addEventListener('fetch', function (e) {
  var url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== self.location.origin) return;
  // The network first (a new version is seen at once), the cache offline.
  e.respondWith(fetch(e.request).then(function (response) {
    if (response.ok) {
      var copy = response.clone();
      caches.open(CACHE).then(function (c) { c.put(e.request, copy); });
    }
    return isolated(response);
  }, function () {
    return caches.match(e.request, { ignoreSearch: true }).then(isolated);
  }));
});

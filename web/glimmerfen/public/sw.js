// The galaxy's offline shell, for the galaxy run by itself in a browser. Its scope is its own folder,
// so the same file serves at a site's root and under "/glimmerfen/". Script files under "assets/" are
// answered from the cache first (their names change with their content); everything else, the star
// catalogue included, from the network first, with the cached copy when the network fails.
"use strict";

var CACHE = "glimmerfen-pwa-6";
var SHELL = [
  "./",
  "./index.html",
  "./manifest.webmanifest",
  "./favicon.svg",
  "./mark.svg",
  "./icon-192.png",
  "./icon-512.png",
  "./icon-512-maskable.png",
  "./apple-touch-icon.png",
];

function scopeOf(worker) {
  return new URL("./", worker.location.href).href;
}

// "cache-first", "network-first" or null (not ours to answer) for a request.
function strategyFor(request, scope) {
  if (request.method !== "GET") return null;
  var url = new URL(request.url);
  var base = new URL(scope);
  if (url.origin !== base.origin || url.href.indexOf(scope) !== 0) return null;
  return url.href.indexOf(scope + "assets/") === 0 ? "cache-first" : "network-first";
}

function keep(cache, request, response) {
  if (response && response.ok) cache.put(request, response.clone()).catch(function () {});
  return response;
}

function answer(worker, request, strategy) {
  return worker.caches.open(CACHE).then(function (cache) {
    if (strategy === "cache-first") {
      return cache.match(request).then(function (hit) {
        return hit || worker.fetch(request).then(function (r) { return keep(cache, request, r); });
      });
    }
    return worker.fetch(request).then(
      function (r) { return keep(cache, request, r); },
      function () {
        return cache.match(request).then(function (hit) {
          if (hit) return hit;
          throw new TypeError("offline");
        });
      }
    );
  });
}

function install(worker) {
  worker.addEventListener("install", function (event) {
    event.waitUntil(
      worker.caches.open(CACHE)
        .then(function (cache) { return cache.addAll(SHELL); })
        .then(function () { return worker.skipWaiting(); })
    );
  });
  worker.addEventListener("activate", function (event) {
    event.waitUntil(
      worker.caches.keys()
        .then(function (names) {
          return Promise.all(names.filter(function (n) { return n !== CACHE; }).map(function (n) { return worker.caches.delete(n); }));
        })
        .then(function () { return worker.clients.claim(); })
    );
  });
  worker.addEventListener("fetch", function (event) {
    var strategy = strategyFor(event.request, scopeOf(worker));
    if (strategy) event.respondWith(answer(worker, event.request, strategy));
  });
}

if (typeof ServiceWorkerGlobalScope !== "undefined" && self instanceof ServiceWorkerGlobalScope) install(self);
if (typeof module !== "undefined") module.exports = { CACHE: CACHE, SHELL: SHELL, strategyFor: strategyFor, answer: answer, install: install };

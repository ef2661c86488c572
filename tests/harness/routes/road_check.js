'use strict';
// Routes the harness's own tests use: a page on the product site and a few answers on the hosted
// backend that pages fetch directly (CORS). Host keys name build settings, so the table follows
// cmake/BuildSettings.cmake.
module.exports = (road) => ({
  $MLG_SITE_HOST: {
    '/road-check.html': {
      type: 'text/html; charset=utf-8',
      body: '<!doctype html><html><head><title>Road check</title></head><body><p id="where">site</p></body></html>',
    },
  },
  $MLG_BACKEND_HOST: {
    cors: true,
    routes: {
      '/rest/v1/x': { json: [{ id: 1, name: 'road' }] },
      'POST /rest/v1/rpc/echo': (request) => ({ json: { received: request.body || '', query: request.query } }),
      '/rest/v1/slow': { json: { late: true } },
      '/rest/v1/moved': { mode: { mode: 'redirect', location: '/rest/v1/x' } },
      '/storage/*': { type: 'application/octet-stream', body: Buffer.from([0, 1, 2, 255]) },
    },
  },
  ...(road.extra.length ? { [road.extra[0]]: { cors: true, routes: { '/ping': { body: 'pong', type: 'text/plain' } } } } : {}),
});

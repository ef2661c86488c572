'use strict';
// Routes of the plugin flows: the card-data API that the program's own HTTP client reaches (one answer
// echoing what arrived, one that sends the caller on to the hosted backend), and the backend the page
// fetches directly. Update feeds are added by the tests themselves.
module.exports = (road) => ({
  $MLG_CARD_API_HOST: {
    '/cards/named': (request) => ({
      json: { object: 'card', name: request.query.exact || null, userAgent: request.userAgent },
    }),
    '/cards/moved': {
      status: 302,
      headers: { location: `https://${road.hosts.MLG_BACKEND_HOST}/rest/v1/hop` },
      body: '',
    },
  },
  $MLG_BACKEND_HOST: {
    cors: true,
    routes: {
      '/rest/v1/hop': { json: { reached: 'hop' } },
      '/rest/v1/own': { json: [{ id: 7, name: 'own fetch' }] },
    },
  },
});

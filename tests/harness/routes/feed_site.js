'use strict';
// The product site (or its mirror) with one day's feed for a test's own bundle: the bundle, an empty
// share history and sets file, the card-name table, and quiet version and status files.
module.exports = function feedSite({ bundle, nameTable, today }) {
  return {
    cors: true,
    routes: {
      '/meta/latest.json': { json: bundle },
      '/meta/history.json': { json: { updated: `${today}T00:00:00.000Z`, points: [] } },
      '/meta/sets.json': { json: { date: today, sets: [] } },
      '/meta/arena-names.json': { json: nameTable },
      '/version.json': { json: { version: '0.0.1', notes: '' } },
      '/status.json': { json: { state: 'operational', headline: '', detail: '' } },
    },
  };
};

'use strict';
// The card-data service's bulk files on the road: the bulk-data listing on the API host and the files
// it names on the download host, sent gzip-compressed as the service sends them. `listed` is the
// "Default Cards" entry the listing answers with now, `listingBody` (when set) a whole answer of its
// own; `files` maps a download path to its { gzip } bytes.

const bulk = require('../fixtures/bulk_cards');

function cardBulk({ files }) {
  const state = { listed: null, listingBody: null };
  state.routes = {
    'api.scryfall.com': {
      routes: {
        '/bulk-data': () => (state.listingBody !== null
          ? { status: 200, type: 'application/json', body: state.listingBody }
          : { json: bulk.listing(state.listed) }),
      },
    },
    [bulk.kDownloadHost]: {
      routes: {
        '/default-cards/*': (request) => {
          const file = files.get(request.path);
          if (!file) return { status: 404, type: 'application/json', body: '{"object":"error","status":404}' };
          return { status: 200, type: 'application/json', headers: { 'content-encoding': 'gzip' }, body: file.gzip };
        },
      },
    },
  };
  return state;
}

module.exports = { cardBulk };

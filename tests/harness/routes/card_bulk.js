'use strict';
// The card-data service's bulk files on the road: the bulk-data listing on the API host and the files
// it names on the download host, sent gzip-compressed as the service sends them. `listed` is the
// "Default Cards" entry the listing answers with now, `listingBody` (when set) a whole answer of its
// own (gzip bytes go out as gzip); `files` maps a download path to its { gzip } bytes, or to
// { answer } sent as it is (a plain file, one in pieces, one that stalls).

const bulk = require('../fixtures/bulk_cards');

const isGzip = (body) => Buffer.isBuffer(body) && body[0] === 0x1f && body[1] === 0x8b;

function cardBulk({ files }) {
  const state = { listed: null, listingBody: null };
  state.routes = {
    'api.scryfall.com': {
      routes: {
        '/bulk-data': () => (state.listingBody !== null
          ? { status: 200, type: 'application/json', headers: isGzip(state.listingBody) ? { 'content-encoding': 'gzip' } : {}, body: state.listingBody }
          : { json: bulk.listing(state.listed) }),
      },
    },
    [bulk.kDownloadHost]: {
      routes: {
        '/default-cards/*': (request) => {
          const file = files.get(request.path);
          if (!file) return { status: 404, type: 'application/json', body: '{"object":"error","status":404}' };
          if (file.answer) return file.answer;
          return { status: 200, type: 'application/json', headers: { 'content-encoding': 'gzip' }, body: file.gzip };
        },
      },
    },
  };
  return state;
}

module.exports = { cardBulk };

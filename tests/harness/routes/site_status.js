'use strict';
// The product site and its mirror as the main window reads them: the service status file on each, with
// a mode per answer the status banner knows. Pages fetch it themselves, across origins (CORS).
const status = (state, headline, detail) => ({
  json: { state, headline, detail, updated: '2026-12-16T12:00:00Z' },
});

const statusFile = (who) => ({
  ...status('operational', `${who}: all systems normal`, ''),
  modes: {
    down: status('down', `${who}: match tracking is offline`, `${who} detail: the log reader is paused.`),
    degraded: status('degraded', `${who}: match tracking is slow`, `${who} detail: uploads are queued.`),
  },
});

module.exports = {
  $MLG_SITE_HOST: { cors: true, routes: { '/status.json': statusFile('primary') } },
  $MLG_SITE_MIRROR_HOST: { cors: true, routes: { '/status.json': statusFile('mirror') } },
};

'use strict';
// Runs the build's catalogue step (scripts/galaxy-catalogue) as a build does, with the user's cache
// folder at `cacheHome`: { code, signal, out, err, lines }. `startCatalogueStep` answers the running
// step's process at once, beside that result, for a test that stops it on the way.

const { execFile } = require('node:child_process');
const path = require('node:path');

const kScript = path.resolve(__dirname, '../../../scripts/galaxy-catalogue');

function startCatalogueStep({ cacheHome }) {
  let child;
  const done = new Promise((resolve) => {
    child = execFile('bash', [kScript], { env: { ...process.env, XDG_CACHE_HOME: cacheHome }, timeout: 120_000 }, (error, out, err) => {
      resolve({ code: error ? error.code : 0, signal: error ? error.signal : null, out, err, lines: err.split('\n').filter(Boolean) });
    });
  });
  return { child, done };
}

const runCatalogueStep = (options) => startCatalogueStep(options).done;

// The folder the step keeps its catalogue in, under `cacheHome`.
const catalogueFolder = (cacheHome) => path.join(cacheHome, 'com.marrowlight.desktop', 'galaxy-catalogue');

module.exports = { runCatalogueStep, startCatalogueStep, catalogueFolder };

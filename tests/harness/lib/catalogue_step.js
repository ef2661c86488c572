'use strict';
// Runs the build's catalogue step (scripts/galaxy-catalogue) as a build does, with the user's cache
// folder at `cacheHome`: { code, out, err, lines }.

const { execFile } = require('node:child_process');
const path = require('node:path');

const kScript = path.resolve(__dirname, '../../../scripts/galaxy-catalogue');

function runCatalogueStep({ cacheHome }) {
  return new Promise((resolve) => {
    execFile('bash', [kScript], { env: { ...process.env, XDG_CACHE_HOME: cacheHome }, timeout: 120_000 }, (error, out, err) => {
      resolve({ code: error ? error.code : 0, out, err, lines: err.split('\n').filter(Boolean) });
    });
  });
}

// The folder the step keeps its catalogue in, under `cacheHome`.
const catalogueFolder = (cacheHome) => path.join(cacheHome, 'com.marrowlight.desktop', 'galaxy-catalogue');

module.exports = { runCatalogueStep, catalogueFolder };

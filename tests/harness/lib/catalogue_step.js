'use strict';
// Runs the build's catalogue step (scripts/galaxy-catalogue) as a build does, with the user's cache
// folder at `cacheHome`: { code, signal, out, err, lines }. `startCatalogueStep` answers the running
// step's process at once, beside that result, for a test that stops it on the way; with `ownGroup` the
// step leads a process group (and session) of its own, as a job started from a terminal does, so the
// test can signal the whole group.

const { spawn } = require('node:child_process');
const path = require('node:path');

const kScript = path.resolve(__dirname, '../../../scripts/galaxy-catalogue');
const kTimeoutMs = 120_000;

function startCatalogueStep({ cacheHome, ownGroup = false }) {
  const child = spawn('bash', [kScript], {
    env: { ...process.env, XDG_CACHE_HOME: cacheHome }, detached: ownGroup, stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  child.stdout.setEncoding('utf8').on('data', (text) => (out += text));
  child.stderr.setEncoding('utf8').on('data', (text) => (err += text));
  const timer = setTimeout(() => child.kill('SIGTERM'), kTimeoutMs);
  const done = new Promise((resolve) => {
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, out, err, lines: err.split('\n').filter(Boolean) });
    });
  });
  return { child, done };
}

const runCatalogueStep = (options) => startCatalogueStep(options).done;

// The folder the step keeps its catalogue in, under `cacheHome`.
const catalogueFolder = (cacheHome) => path.join(cacheHome, 'com.marrowlight.desktop', 'galaxy-catalogue');

module.exports = { runCatalogueStep, startCatalogueStep, catalogueFolder };

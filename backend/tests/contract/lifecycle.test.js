'use strict';
// `scripts/backend` as someone self-hosting uses it: `up` a second time changes nothing and still ends
// with the base URL, `migrate` finds nothing left to do, and `down` leaves no process of the cluster's or
// the gateway's behind, however often it runs.
//
//   node --test backend/tests/contract/lifecycle.test.js

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const { startStack, ROOT } = require('../support/stack');

function backend(env, args) {
  const r = spawnSync('bash', [path.join(ROOT, 'scripts/backend'), ...args], { env: { ...process.env, ...env }, encoding: 'utf8', timeout: 240_000 });
  assert.equal(r.status, 0, `scripts/backend ${args.join(' ')}: ${r.stderr}`);
  return r;
}

// Processes whose command line names one of `marks` (the cluster's folder, the state folder).
function processesNaming(marks) {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    let cmdline = '';
    try {
      cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' ');
    } catch {
      continue;
    }
    if (marks.some((m) => cmdline.includes(m))) found.push(`${pid}: ${cmdline.trim()}`);
  }
  return found;
}

const clusterPid = (env) => fs.readFileSync(path.join(env.MLG_BACKEND_CLUSTER_DIR, 'data', 'postmaster.pid'), 'utf8').split('\n')[0];
const gatewayPid = (stack) => fs.readFileSync(path.join(stack.state, 'gateway.pid'), 'utf8').trim();

test('up twice changes nothing, migrate finds nothing to do, down leaves nothing running', async () => {
  const stack = await startStack();
  try {
    const before = { cluster: clusterPid(stack.env), gateway: gatewayPid(stack) };
    assert.equal((await fetch(`${stack.url}/health`)).status, 200, 'the gateway answers at the URL `up` printed');

    const again = backend(stack.env, ['up']);
    assert.equal(again.stdout.trim().split('\n').pop(), stack.url, 'the second `up` ends with the same base URL');
    assert.doesNotMatch(again.stderr, /migration|creating the cluster|starting/, 'and starts or applies nothing');
    assert.deepEqual({ cluster: clusterPid(stack.env), gateway: gatewayPid(stack) }, before, 'the same processes run');

    const migrate = backend(stack.env, ['migrate']);
    assert.doesNotMatch(migrate.stderr, /migration /, 'no migration is applied twice');

    const marks = [stack.env.MLG_BACKEND_CLUSTER_DIR, stack.state];
    assert.ok(processesNaming(marks).length >= 2, 'the cluster and the gateway were found while up');
    backend(stack.env, ['down']);
    assert.deepEqual(processesNaming(marks), [], 'nothing of the backend runs after `down`');
    backend(stack.env, ['down']);
    assert.equal(fs.existsSync(path.join(stack.state, 'gateway.pid')), false);
  } finally {
    stack.stop();
  }
});

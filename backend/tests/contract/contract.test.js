'use strict';
// The app's locked client library against a real backend of our own: every call the app makes, both
// ways of signing in, token rotation and signing out, long reads, other users' rows and bad input.
//
//   node --experimental-websocket --test backend/tests/contract/
//
// (Node 20 runs this version of the client only with the WebSocket switch.)

const path = require('node:path');
const { before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startStack } = require('../support/stack');
const { startProvider } = require('../support/oauthProvider');

const stack = { seen: [] };

before(async () => {
  const provider = await startProvider({ clientId: 'marrowlight-test', clientSecret: 'provider-secret-for-tests' });
  const mailFile = path.join(require('node:os').tmpdir(), `mlg-mail-${process.pid}.txt`);
  const providerConfig = (kind) => ({ clientId: 'marrowlight-test', clientSecret: 'provider-secret-for-tests', ...provider.urls(kind) });
  const started = await startStack({
    providers: { google: providerConfig('google'), discord: providerConfig('discord') },
    mail: { command: ['sh', '-c', 'cat >>"$1"', 'sh', mailFile] },
    refreshReuseSeconds: 1,
    authTriesPerMinute: 10_000,
    healthPingsPerMinute: 10_000,
  });
  Object.assign(stack, started, { provider, mailFile });
});

after(async () => {
  // Whatever ran, the gateway's log names no token, code or secret it handled.
  if (stack.log) {
    const log = stack.log();
    const secrets = stack.secrets();
    const leaks = [...stack.seen, secrets.JWT_SECRET, secrets.AUTHENTICATOR_PASSWORD, secrets.GATEWAY_AUTH_PASSWORD, 'provider-secret-for-tests']
      .filter((s) => typeof s === 'string' && s.length >= 6 && log.includes(s));
    assert.deepEqual(leaks.map((s) => `${s.slice(0, 4)}…`), [], 'the gateway log holds no secret');
  }
  await stack.provider?.close();
  stack.stop?.();
  require('node:fs').rmSync(stack.mailFile ?? '/nonexistent', { force: true });
});

require('./auth.cases')(stack);
require('./rest.cases')(stack);
require('./gateway.cases')(stack);

'use strict';
// Without the automation switch nothing attaches: the program started through a wrapper that drops
// "--automation" runs, shows its page and serves the driver's connection, yet no session is made.

const { test } = require('node:test');
const assert = require('node:assert/strict');

const road = require('../lib/road');
const { startDriver, waitFor, withBound } = require('../lib/webdriver');

// How long the driver is given to make a session the program never grants. The positive case (same
// driver, the switch kept) makes its session in about a second on this road.
const kRefusalBoundMs = 10000;

test('started without --automation, the program gives the driver no session', async () => {
  const driver = await startDriver();
  try {
    const attempt = driver.newSession({ binary: road.tool('drop-automation'), args: [road.kAutomationArg] });
    attempt.catch(() => {});
    // The program really runs (the refusal is not a failed start) ...
    await waitFor(() => road.programProcesses().length === 1, { what: 'the program to start' });
    const outcome = await withBound(attempt, kRefusalBoundMs);
    assert.equal(outcome.settled && outcome.value ? 'session' : 'none', 'none');
    // ... and is still running when the driver has been refused.
    assert.equal(road.programProcesses().length, 1);
  } finally {
    await driver.stop();
    await road.quitProgram();
  }
});

test('a driver attaches once the switch reaches the program', async () => {
  const run = await road.launch({ args: [] });
  try {
    assert.equal(await run.session.execute('return location.protocol'), 'mlg-app:');
  } finally {
    await run.close();
  }
});

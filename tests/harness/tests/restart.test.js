'use strict';
// One road run keeps one profile across launches: a test can quit the program, start it again and find
// what the first launch stored. A launch with --hidden is driven like any other.

const { test } = require('node:test');
const assert = require('node:assert/strict');

const road = require('../lib/road');

test('a hidden launch is driven, quits on request, and the next launch finds its storage', async () => {
  const first = await road.launch({ args: ['--hidden'] });
  try {
    assert.equal(await first.session.execute('return document.visibilityState'), 'hidden');
    await first.session.execute('localStorage.setItem("road.check", "kept")');
    assert.equal(road.programProcesses().length, 1);
  } finally {
    await first.quit();
  }
  assert.deepEqual(road.programProcesses(), []);

  const second = await road.launch();
  try {
    assert.equal(await second.session.execute('return document.visibilityState'), 'visible');
    assert.equal(await second.session.execute('return localStorage.getItem("road.check")'), 'kept');
  } finally {
    await second.close();
  }
  assert.deepEqual(road.programProcesses(), [], 'closing the session ends the program');
});

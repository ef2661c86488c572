'use strict';
// One instance at a time: a restart asked by the page leaves exactly one program running, which takes
// later launches over; a link opened through the desktop reaches the running, hidden program, which
// shows its main window and hands the link to the page.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');

function commandLine(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean);
  } catch {
    return null;
  }
}

// The inode of the single-instance socket, or null while none is there.
function socketInode(identifier) {
  try {
    return fs.lstatSync(path.join(process.env.XDG_RUNTIME_DIR, `${identifier}.instance`)).ino;
  } catch {
    return null;
  }
}

// Starts the program as a user would (no automation) and answers its exit status.
function launchPlainly(args = []) {
  return new Promise((resolve, reject) => {
    const child = spawn(road.program(), args, { stdio: 'ignore' });
    child.on('error', reject);
    child.on('exit', (code, signal) => resolve({ code, signal }));
  });
}

test('after a restart asked by the page exactly one instance runs, hidden as main was, without the launch link', async () => {
  const link = 'mlg://auth?code=first';
  const run = await road.launch({ args: [link] });
  try {
    const { session } = run;
    const identifier = (await session.evaluate('return await window.__MLG__.plugin("app", "identifier");')).value;
    const [pid, ...others] = road.programProcesses();
    assert.deepEqual(others, []);
    const socketBefore = socketInode(identifier);
    assert.ok(socketBefore, 'the instance socket is there');
    assert.deepEqual(commandLine(pid).slice(1), [road.kAutomationArg, link]);
    assert.deepEqual((await session.evaluate('return await window.__MLG__.plugin("deep-link", "get_current");')).value, [link]);

    await session.evaluate('await window.__MLG__.window.hide();');
    assert.equal(await session.execute('return document.visibilityState'), 'hidden');
    // The operation never answers: the program is on its way out. It starts once this script has
    // answered, and an answer lost with the page (a busy machine) is no failure: what follows checks
    // the restart itself.
    await session.execute('setTimeout(() => window.__MLG__.plugin("process", "restart"), 250); return null;')
      .catch((error) => { if (!/script result|no such window|session/i.test(error.message)) throw error; });

    // The program runs itself again in place, having taken its instance socket away first: once the new
    // run is there, a socket at that place is the new run's.
    let seen = null;
    const restarted = await waitFor(() => {
      const line = commandLine(pid);
      seen = { line, socket: socketInode(identifier), processes: road.programProcesses() };
      return line && line.includes('--hidden') && seen.socket !== null && line;
    }, { what: 'the restarted program to claim the instance socket', timeoutMs: 30000 })
      .catch((error) => { throw new Error(`${error.message}; last seen ${JSON.stringify(seen)}`); });
    assert.equal(fs.realpathSync(restarted[0]), fs.realpathSync(road.program()));
    assert.deepEqual(restarted.slice(1), [road.kAutomationArg, '--hidden']);
    assert.deepEqual(road.programProcesses(), [pid]);

    // A later launch hands over to the restarted instance and ends.
    const second = await launchPlainly();
    assert.deepEqual(second, { code: 0, signal: null });
    assert.deepEqual(road.programProcesses(), [pid], 'one instance runs');
  } finally {
    // The driver lost the program when it ran itself again: it is ended as a user's quit ends it.
    await run.quit();
  }
  assert.deepEqual(road.programProcesses(), []);
});

test('started hidden, a link opened through the desktop shows "main" and reaches the page', async () => {
  const run = await road.launch({ args: ['--hidden'] });
  try {
    const { session } = run;
    assert.equal(await session.execute('return document.visibilityState'), 'hidden');
    await session.execute(`window.__roadLinks = [];
      window.__MLG__.listen('deep-link', (payload) => window.__roadLinks.push(payload));`);

    execFileSync('gio', ['open', 'mlg://auth?code=x'], { timeout: 15000 });

    const links = await waitFor(async () => {
      const got = await session.execute('return window.__roadLinks');
      return got.length > 0 && got;
    }, { what: 'the link to reach the page' });
    assert.deepEqual(links, ['mlg://auth?code=x']);
    await waitFor(() => session.execute('return document.visibilityState === "visible"'),
      { what: 'the main window to be shown' });
    await waitFor(() => road.programProcesses().length === 1, { what: 'the launch that handed the link over to end' });

    // A link typed with another case of the scheme is still this program's; a launch hands it on as
    // typed, blanks around it aside.
    assert.deepEqual(await launchPlainly(['  MLG://auth?code=Y']), { code: 0, signal: null });
    const both = await waitFor(async () => {
      const got = await session.execute('return window.__roadLinks');
      return got.length > 1 && got;
    }, { what: 'the second link to reach the page' });
    assert.deepEqual(both, ['mlg://auth?code=x', 'MLG://auth?code=Y']);
  } finally {
    await run.close();
  }
});

'use strict';
// The Updates card of Settings in the real program says what this copy can do with an update, as the
// program's own updater finds it: a copy in a folder it may write replaces itself with a signed update;
// a copy laid out as a package installs it (bin/ beside share/applications/ with its menu entry) leaves
// updates to the package manager; a copy in a read-only folder cannot replace its file and says why.

const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { openPage } = require('../lib/main_window');

const IN_APP = 'Prefer Update & restart (signed, in-app).';
const OUTSIDE = 'so updates come from outside the app — there is nothing here to click.';
const PACKAGE = `MLG is installed as a system package, ${OUTSIDE}`;
const READ_ONLY = `This copy of MLG cannot replace its own program file, ${OUTSIDE}`;

let run;
let mounted = null;
after(async () => {
  if (run) await run.close();
  if (mounted) execFileSync('umount', [mounted]);
});

// A copy of the program named as the program is, in `folder`.
function copyInto(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const copy = path.join(folder, 'marrowlight');
  fs.copyFileSync(road.program(), copy);
  fs.chmodSync(copy, 0o755);
  return copy;
}

// Starts `binary`, opens Settings and answers the Updates card's text once the card speaks of the
// updater's answer, which the page asks for when the card opens; the program is closed again.
async function updatesCard(binary, says) {
  run = await road.launch({ binary });
  try {
    const { session } = run;
    await openPage(session, 'settings');
    const answered = await session.evaluate('return await window.__MLG__.plugin("updater", "can_install", {})');
    assert.equal(answered.error, undefined, answered.error);
    let card = null;
    await waitFor(async () => {
      card = await session.execute(`
        const card = document.querySelector('[data-card="updates"]');
        return card && card.textContent.replace(/\\s+/g, " ");`);
      return card !== null && card.includes(says);
    }, { what: `the Updates card saying "${says}"` }).catch((error) => {
      throw new Error(`${error.message} (${card}; the updater answered ${JSON.stringify(answered.value)})`);
    });
    return { card, answered: answered.value };
  } finally {
    await run.close();
    run = null;
  }
}

test('a copy in a folder it may write offers the signed update in the app', async () => {
  const { card, answered } = await updatesCard(road.program(), IN_APP);
  assert.deepEqual(answered, { canInstall: true, package: false, reason: '' });
  assert.ok(!card.includes(OUTSIDE), card);
});

test('a copy installed as a package leaves its updates to the package manager', async () => {
  const prefix = road.file('package-prefix');
  const binary = copyInto(path.join(prefix, 'bin'));
  fs.mkdirSync(path.join(prefix, 'share', 'applications'), { recursive: true });
  fs.copyFileSync(path.resolve(__dirname, '../../../packaging/linux/com.marrowlight.desktop.desktop'),
    path.join(prefix, 'share', 'applications', 'com.marrowlight.desktop.desktop'));
  const { card, answered } = await updatesCard(binary, PACKAGE);
  assert.equal(answered.package, true);
  assert.ok(!card.includes(IN_APP) && !card.includes('The updater says'), card);
});

test('a copy in a read-only folder says it cannot replace its file, in the updater\'s words', async () => {
  const folder = road.file('read-only');
  const binary = copyInto(folder);
  execFileSync('mount', ['--bind', folder, folder]);
  mounted = folder;
  execFileSync('mount', ['-o', 'remount,bind,ro', folder]);
  const { card, answered } = await updatesCard(binary, READ_ONLY);
  assert.deepEqual([answered.canInstall, answered.package], [false, false]);
  assert.ok(card.includes(`The updater says: cannot replace ${fs.realpathSync(binary)}: its folder is not writable by this user (Read-only file system).`), card);
  assert.ok(!card.includes(IN_APP) && !card.includes('system package'), card);
});

'use strict';
// The companion windows' pages as the user reads them, driven through WebDriver: with the game running
// the badge says "running" and then "tracking" during a match, the overlay names the opponent and the
// phase of the match in play, and the match end's alert carries its title and the result line. The
// game is a copy of `sleep` named "MTGA.exe", in the road's own process namespace.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync, spawn } = require('node:child_process');

const road = require('../lib/road');
const { inPage, pageSays } = require('../lib/windows');

const fixture = path.resolve(__dirname, '../../data/bo3_match.log');
const matchEnd = '8:01:46 PM: Match to FHY3TRQLXNBD7FMM: MatchGameRoomStateChangedEvent';

test('badge, overlay and alert pages show what the game and its log say', async () => {
  const logDir = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
  fs.mkdirSync(logDir, { recursive: true });
  const log = path.join(logDir, 'Player.log');
  const lines = fs.readFileSync(fixture, 'utf8').split(/(?<=\n)/);
  const end = lines.findIndex((l) => l.includes(matchEnd));
  assert.ok(end > 20, 'the fixture has a match end');
  fs.writeFileSync(log, lines.slice(0, 11).join(''));

  const game = path.join(road.dir(), 'MTGA.exe');
  fs.copyFileSync(execFileSync('sh', ['-c', 'command -v sleep']).toString().trim(), game);
  fs.chmodSync(game, 0o755);
  const running = spawn(game, ['600'], { stdio: 'ignore' });

  const run = await road.launch({ args: ['--hidden'] });
  try {
    const { session } = run;
    assert.match(await pageSays(session, '#/presence', /running/), /running/);
    // The first match ever recorded is greeted instead of announced; this run wants the match's alert.
    await session.execute("localStorage.setItem('kst.firstMatch.celebrated', '1')");

    fs.appendFileSync(log, lines.slice(11, end).join(''));
    const overlay = await pageSays(session, '#/overlay', /vs\s*Rival#12345/);
    assert.match(overlay, /\bT\d+\b/);
    assert.match(await pageSays(session, '#/presence', /tracking/), /tracking/);

    fs.appendFileSync(log, lines.slice(end).join(''));
    const alert = await pageSays(session, '#/toast', /Win vs Rival#12345/);
    assert.match(alert, /^Marrowlight\n/);
    assert.match(alert, /Win vs Rival#12345\n100% this season · Gold 2/);
    assert.match(await pageSays(session, '#/overlay', /Victory/), /Rival#12345/);
    // The transparent pages may ask whether transparency shows through (no compositor on this display).
    assert.deepEqual(await inPage(session, '#/toast', 'return await window.__MLG__.window.composited()'),
      { value: false });
  } finally {
    running.kill('SIGTERM');
    await run.close();
  }
});

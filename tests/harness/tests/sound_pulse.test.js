'use strict';
// Match-end cues heard for real: a PulseAudio server with a null sink of its own, the program started
// hidden in the tray with sounds on and the crystal pack, a won match appended to the game's log, and the
// sink's monitor recorded. The win's three notes (659, 831 and 988 Hz) must be heard after the append,
// each well above the level of a frequency the cue does not play at that moment (a loaded machine's
// glitches are broadband); with sounds switched off another win leaves the sink silent.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { openPage } = require('../lib/main_window');
const arena = require('../fixtures/arena_log');

const kRate = 48000;
const kWinNotes = [659, 831, 988];
const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
const logFile = path.join(logFolder, 'Player.log');
const pulseDir = road.file('pulse');
const socket = path.join(pulseDir, 'native');

let pulse;
let run;

function startPulse() {
  fs.mkdirSync(pulseDir, { recursive: true });
  const env = { ...process.env, PULSE_RUNTIME_PATH: pulseDir, PULSE_STATE_PATH: pulseDir };
  pulse = spawn('pulseaudio', [
    '--daemonize=no', '--exit-idle-time=-1', '--disallow-exit', '-n', '--log-target=stderr', '--log-level=warning',
    `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    '--load=module-null-sink sink_name=road rate=48000 channels=1',
    '--load=module-always-sink',
  ], { env, stdio: ['ignore', 'ignore', fs.openSync(road.file('pulse.log'), 'w')] });
  process.env.PULSE_SERVER = `unix:${socket}`;
  return waitFor(() => {
    try {
      execFileSync('pactl', ['set-default-sink', 'road'], { stdio: 'ignore', timeout: 3000 });
      return true;
    } catch {
      return false;
    }
  }, { what: 'the PulseAudio server', timeoutMs: 15000 });
}

// Records the null sink while `during` runs and then until `done(samples, startedAt)` answers true
// (looked at every 200 ms, for at most `timeoutMs`); answers the samples and when `during` started (s
// from the recording's start).
async function record(during, done, timeoutMs = 60000) {
  const chunks = [];
  const rec = spawn('parec', ['--device=road.monitor', '--raw', '--format=s16le', `--rate=${kRate}`, '--channels=1', '--latency-msec=20'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  rec.stdout.on('data', (c) => chunks.push(c));
  const samplesOf = () => {
    const bytes = Buffer.concat(chunks);
    const samples = new Float32Array(Math.floor(bytes.length / 2));
    for (let i = 0; i < samples.length; i++) samples[i] = bytes.readInt16LE(i * 2) / 32768;
    return samples;
  };
  // The monitor only delivers from the moment the recorder is connected, which takes a while.
  await waitFor(() => chunks.length > 0, { what: 'the recording to start', timeoutMs: 15000 });
  const startedAt = Buffer.concat(chunks).length / 2 / kRate;
  await during();
  const deadline = performance.now() + timeoutMs;
  while (performance.now() < deadline && !done(samplesOf(), startedAt)) await new Promise((r) => setTimeout(r, 200));
  rec.kill('SIGTERM');
  await new Promise((r) => rec.once('exit', r));
  return { samples: samplesOf(), startedAt };
}

// The strongest level of a frequency over 20 ms windows (the notes fade within a few tens of ms) from `from` to `to` seconds (and where it was,
// s, as `peakLevel.at`).
function peakLevel(samples, f, from, to) {
  const n = Math.round(0.02 * kRate);
  let best = 0;
  peakLevel.at = null;
  for (let s = Math.round(from * kRate); s + n <= Math.min(samples.length, to * kRate); s += n / 4) {
    let re = 0;
    let im = 0;
    for (let k = 0; k < n; k++) {
      const w = 0.5 - 0.5 * Math.cos((2 * Math.PI * k) / n);
      const p = (2 * Math.PI * f * k) / kRate;
      re += w * samples[s + k] * Math.cos(p);
      im -= w * samples[s + k] * Math.sin(p);
    }
    const level = (2 * Math.hypot(re, im)) / (n / 2);
    if (level > best) {
      best = level;
      peakLevel.at = s / kRate;
    }
  }
  return best;
}

const win = (id, minutesAgo) => ({
  id, event: 'Ladder', deck: 'red', opponent: 'Ashfall#10001', startedAt: Date.now() - minutesAgo * 60_000,
  endedAt: Date.now() - 1000, games: [{ start: 'play', won: true }], rankAfter: { class: 'Gold', level: 2 },
});

function appendMatch(match) {
  fs.appendFileSync(logFile, `${arena.matchLines(match).join('\n')}\n`);
}

before(async () => {
  await startPulse();
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(logFile, `${arena.sessionLines().join('\n')}\n`);
  // First start: sounds on, crystal pack, the tour seen.
  run = await road.launch();
  await openPage(run.session, 'settings');
  await (await run.session.waitForElement('.settings-card[data-card="soundscape"] input[type="checkbox"]')).click();
  await (await run.session.find('.sound-packs [role="radio"]:nth-child(2)')).click();
  assert.deepEqual(
    await run.session.execute('const p = JSON.parse(localStorage.getItem("kst.prefs")); return [p.soundEnabled, p.soundCueSet];'),
    [true, 'crystal'],
  );
  await run.quit();
  run = await road.launch({ args: ['--hidden'] });
  await waitFor(() => run.session.execute('return document.querySelector(\'.app-shell[data-ready="1"]\') !== null'), {
    what: 'the hidden main window ready', timeoutMs: 30000,
  });
  // With sounds on the main window opens its audio device ahead of any match (a real match ends minutes
  // after the start, long after that) and parks it: the stream goes, the web process stays connected.
  await waitFor(() => /\tWebKitWebProcess$/m.test(execFileSync('pactl', ['list', 'short', 'clients'], { encoding: 'utf8' })), {
    what: 'the main window connected to the sound server', timeoutMs: 15000,
  });
  // Then it parks the device: no stream of its own until a cue wakes it.
  await waitFor(() => execFileSync('pactl', ['list', 'short', 'sink-inputs'], { encoding: 'utf8' }).trim() === '', {
    what: 'the audio device parked', timeoutMs: 30000,
  });
});

after(async () => {
  if (run) await run.close();
  if (pulse) pulse.kill('SIGTERM');
});

// The level of frequency `f` in the 20 ms window that starts at `at` s.
function levelAt(samples, f, at) {
  return peakLevel(samples, f, at, at + 0.02);
}

test('a won match sounds the crystal win from the hidden main window, and nothing with sounds off', async () => {
  // Recorded until each note has been loud once after the append and has had a second more to ring.
  const heardAt = new Map();
  const notesHeard = (samples, from) => {
    for (const f of kWinNotes) if (!heardAt.has(f) && peakLevel(samples, f, from, samples.length / kRate) > 0.003) heardAt.set(f, samples.length / kRate);
    return heardAt.size === kWinNotes.length && samples.length / kRate > Math.max(...heardAt.values()) + 1;
  };
  const heard = await record(async () => appendMatch(win('pulse-m1', 6)), notesHeard);
  // Kept in the run's folder (which stays when the test fails) for a listen.
  fs.writeFileSync(road.file('heard.f32'), Buffer.from(heard.samples.buffer));
  const from = heard.startedAt;
  const end = heard.samples.length / kRate;
  for (const f of kWinNotes) {
    const level = peakLevel(heard.samples, f, from, end);
    const at = peakLevel.at;
    const beside = at === null ? 0 : levelAt(heard.samples, 450, at);
    assert.ok(level > 0.003 && level > 4 * beside,
      `${f} Hz at ${level.toFixed(5)} (450 Hz at ${beside.toFixed(5)} in the same 20 ms), ${at === null ? 'never' : `${(at - from).toFixed(2)} s after the append`}`);
  }

  // Sounds off, as Settings stores it; the main window reads it on the shared preferences event.
  await run.session.evaluate(`
    const prefs = JSON.parse(localStorage.getItem("kst.prefs"));
    prefs.soundEnabled = false;
    localStorage.setItem("kst.prefs", JSON.stringify(prefs));
    await window.__MLG__.emit("prefs:overlay");`);
  // Recorded until the match is in the history and for 3 s after, when its cue would have played.
  const history = road.file('data', 'com.marrowlight.desktop', 'tracker-matches.jsonl');
  let recordedAt = null;
  const quiet = await record(async () => appendMatch(win('pulse-m2', 4)), () => {
    if (recordedAt === null && fs.readFileSync(history, 'utf8').includes('pulse-m2')) recordedAt = performance.now();
    return recordedAt !== null && performance.now() - recordedAt > 3000;
  });
  assert.ok(recordedAt !== null, 'the second match recorded');
  const loudest = quiet.samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
  assert.ok(loudest < 0.001, `the sink carried ${loudest} with sounds off`);
});

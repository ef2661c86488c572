'use strict';
// What a test running on the road (road.sh) uses: the run's folder and hosts, the program, the doubles,
// the hand-off records, the file-manager double, the network switch and WebDriver sessions.

const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { startDoubles, readLog } = require('../doubles/doubles');
const { startDriver, waitFor } = require('./webdriver');
const { pastFirstStart } = require('./main_window');

const harness = path.resolve(__dirname, '..');
// WebKitWebDriver starts the binary with the capability's arguments only: the switch that lets it attach
// is passed like any other.
const kAutomationArg = '--automation';

function dir() {
  const value = process.env.MLG_ROAD_DIR;
  if (!value) throw new Error('not on the road: run this test through tests/harness/road.sh');
  return value;
}

// A path inside the run's folder.
function file(...parts) { return path.join(dir(), ...parts); }

function description() { return JSON.parse(fs.readFileSync(file('road.json'), 'utf8')); }

// The host name of a build setting ("MLG_BACKEND_HOST"); throws when this road has none.
function host(setting) {
  const name = description().hosts[setting];
  if (!name) throw new Error(`no ${setting} on this road (cmake/BuildSettings.cmake or --hosts-file)`);
  return name;
}

// Every host of the road: { setting: name } for the product's, and the extra and down lists.
function hosts() { return description(); }

// The program under test: $MLG_PROGRAM (CTest passes the built binary).
function program() {
  const value = process.env.MLG_PROGRAM;
  if (!value || !fs.existsSync(value)) throw new Error('MLG_PROGRAM does not name the built program');
  return value;
}

// A program in the harness's bin folder (e.g. 'drop-automation').
function tool(name) { return path.join(harness, 'bin', name); }

const requestsFile = () => file('requests.jsonl');

// The tracker's history file in the run's data folder, as its records in file order; none before the
// program has written it.
function history() {
  const lines = file('data', 'com.marrowlight.desktop', 'tracker-matches.jsonl');
  if (!fs.existsSync(lines)) return [];
  return fs.readFileSync(lines, 'utf8').split('\n').filter((l) => l.trim() !== '').map((l) => JSON.parse(l));
}

// The doubles, logging to the run's requests.jsonl (see doubles/doubles.js for the options).
function doubles(options = {}) { return startDoubles({ log: requestsFile(), ...options }); }

// The request log's entries, optionally filtered (a function or a { host, path, method, ... } pattern).
function requests(filter) { return readLog(requestsFile(), filter); }

// URLs handed to a recorder: 'browser' (http, https, HTML), 'mail' (mailto) or 'files' (folders).
function opened(kind) {
  const record = file('records', `${kind}.txt`);
  if (!fs.existsSync(record)) return [];
  return fs.readFileSync(record, 'utf8').split('\n').filter(Boolean);
}

// Starts the FileManager1 double on the run's session bus (road.sh --bus) and answers it once it owns
// its name: { calls(), stop() }, calls being { method, uris, startupId } records.
function fileManager() {
  if (!process.env.DBUS_SESSION_BUS_ADDRESS) throw new Error('no session bus: run road.sh with --bus');
  const record = file('records', 'file-manager.jsonl');
  const child = spawn('/usr/bin/python3', [path.join(harness, 'recorders', 'file_manager.py'), record], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    let output = '';
    child.on('exit', (code) => reject(new Error(`the file-manager double ended (${code}) before it was ready`)));
    child.stdout.on('data', (chunk) => {
      output += chunk;
      if (!output.includes('ready')) return;
      child.removeAllListeners('exit');
      resolve({
        calls: () => (fs.existsSync(record)
          ? fs.readFileSync(record, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : []),
        stop: () => new Promise((done) => {
          if (child.exitCode !== null) return done();
          child.once('exit', () => done());
          child.kill('SIGTERM');
        }),
      });
    });
  });
}

// The text on the X clipboard of the run's display (road.sh --display), or '' when nothing owns it.
function clipboard(selection = 'clipboard') {
  try {
    return execFileSync('xclip', ['-o', '-selection', selection], { encoding: 'utf8', timeout: 5000, stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    return '';
  }
}

// Takes the network up or down: the default route on lo (pages see "online" and "offline").
function setOnline(online) {
  const present = execFileSync('ip', ['route', 'show', 'default'], { encoding: 'utf8' }).trim() !== '';
  if (online && !present) execFileSync('ip', ['route', 'add', 'default', 'dev', 'lo']);
  if (!online && present) execFileSync('ip', ['route', 'del', 'default', 'dev', 'lo']);
}

// Process ids of the running program in this road's process namespace (started by any road call).
function programProcesses(name = 'marrowlight') {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      if (fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === name) found.push(Number(pid));
    } catch {
      // The process ended while the folder was read.
    }
  }
  return found;
}

// Asks the program to end as a session that ends does (SIGTERM: its exit path saves what it keeps) and
// waits until it is gone.
async function quitProgram() {
  for (const pid of programProcesses()) {
    try { process.kill(pid, 'SIGTERM'); } catch { /* already gone */ }
  }
  await waitFor(() => programProcesses().length === 0, { what: 'the program to end' });
}

// This process's environment with `changes` applied (an undefined value removes the variable).
function environmentWith(changes) {
  const out = { ...process.env };
  for (const [name, value] of Object.entries(changes)) {
    if (value === undefined) delete out[name];
    else out[name] = String(value);
  }
  return out;
}

// Starts WebKitWebDriver and a session on the program (or `binary`) started with the automation switch
// and `args`, and waits until the main window's page has loaded and, unless `firstStart` asks to watch
// them, until the splash has gone and a first-start tour is closed (clicks would land on either).
// Answers { driver, session, close(), quit() }: close ends the session (the driver then kills the
// program) and the driver; quit lets the program end on its own first, as a user's quit does, then
// closes.
async function launch({ binary = program(), args = [], env, settleMs, firstStart = false } = {}) {
  // The driver hands its environment to the program it starts: `env` adds to (or, with undefined
  // values, takes from) this process's.
  const driver = await startDriver(env ? { env: environmentWith(env) } : {});
  let session;
  try {
    session = await driver.newSession({ binary, args: [kAutomationArg, ...args] });
  } catch (error) {
    await driver.stop();
    throw error;
  }
  await waitFor(() => session.execute('return document.readyState === "complete"'),
    { what: 'the main window page to load', timeoutMs: settleMs || 60000 });
  // A page that has loaded can still be starting its scripts (or be replaced once more); the first
  // calls of a test go to a page that answers an asynchronous script through its bridge.
  await waitFor(async () => {
    const answer = await session.evaluate('return typeof window.__MLG__?.invoke === "function";');
    return answer && answer.value === true;
  }, { what: 'the main window page to answer', timeoutMs: settleMs || 60000 });
  if (!firstStart) await pastFirstStart(session, settleMs || 60000);
  // The driver ends the program once the session goes; a later launch must not meet a dying instance.
  const close = async () => {
    await session.delete();
    await driver.stop();
    try {
      await waitFor(() => programProcesses().length === 0, { what: 'the program to end', timeoutMs: 30000 });
    } catch {
      await quitProgram();
    }
  };
  return {
    driver,
    session,
    close,
    quit: async () => {
      await quitProgram();
      await close();
    },
  };
}

// Launches of the program one after another against one set of doubles, for a test file whose flows
// carry the profile from one launch to the next: `doubles()` starts the doubles on first use, `start()`
// launches the program and answers its session, `stop()` quits it as a user does, `end()` (for
// `after`) closes whatever is still open.
function launchSeries(doubleOptions) {
  let started;
  let run;
  return {
    async doubles() {
      started = started || (await doubles(doubleOptions));
      return started;
    },
    async start(options) {
      await this.doubles();
      run = await launch(options);
      return run.session;
    },
    async stop() {
      if (run) await run.quit();
      run = undefined;
    },
    async end() {
      if (run) await run.close();
      if (started) await started.close();
      run = undefined;
      started = undefined;
    },
  };
}

module.exports = {
  dir, file, host, hosts, program, tool, doubles, requests, requestsFile, history, opened, fileManager, setOnline,
  clipboard, launch, launchSeries, environmentWith, programProcesses, quitProgram, startDriver, waitFor, kAutomationArg,
};

'use strict';
// A throw-away backend for one test run: its own state folder and cluster (no fsync), the gateway on a
// free loopback port, brought up and down through `scripts/backend` exactly as a user would.

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '../../..');
const SCRIPT = path.join(ROOT, 'scripts/backend');

function buildSetting(name) {
  const text = fs.readFileSync(path.join(ROOT, 'cmake/BuildSettings.cmake'), 'utf8');
  const m = new RegExp(`^set\\(${name} "([^"]*)"`, 'm').exec(text);
  if (!m) throw new Error(`no build setting ${name}`);
  return m[1];
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

function run(env, args, input) {
  const r = spawnSync('bash', [SCRIPT, ...args], { env: { ...process.env, ...env }, input, encoding: 'utf8', timeout: 240_000 });
  if (r.status !== 0) {
    throw new Error(`scripts/backend ${args.join(' ')} failed (${r.status}):\n${r.stderr}`);
  }
  return r.stdout;
}

// Starts a stack with `gateway` merged into its gateway.json. Answers { url, key, site, env, state,
// psql(sql), secrets(), log(), stop() }.
async function startStack(gateway = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mlg-backend-'));
  const state = path.join(dir, 'state');
  fs.mkdirSync(state, { mode: 0o700 });
  const port = await freePort();
  // Run as root, the cluster belongs to `postgres`, which must reach its folder.
  const clusterDir = process.getuid && process.getuid() === 0 ? fs.mkdtempSync('/tmp/mlg-pg-') : path.join(dir, 'pg');
  fs.writeFileSync(path.join(state, 'gateway.json'), JSON.stringify({ rollupEverySeconds: 0, ...gateway }, null, 2), { mode: 0o600 });
  const env = {
    MLG_BACKEND_DIR: state,
    MLG_BACKEND_PORT: String(port),
    MLG_BACKEND_CLUSTER_DIR: clusterDir,
    MLG_BACKEND_EPHEMERAL: '1',
    MLG_BACKEND_KEY: buildSetting('MLG_BACKEND_KEY'),
  };
  let up = false;
  try {
    const out = run(env, ['up']).trim().split('\n');
    up = true;
    const url = out[out.length - 1];
    return {
      url,
      key: env.MLG_BACKEND_KEY,
      site: `https://${buildSetting('MLG_SITE_HOST')}`,
      env,
      state,
      psql: (sql) => run(env, ['psql', '-tA'], sql).trim(),
      // One value of `sql`, run over the gateway's own sign-in connection: as its owner for the auth
      // tables, or (`service`) as the service role, which reads every table.
      value: async (sql, { service = false } = {}) => {
        const { Client } = require('pg');
        const runtime = JSON.parse(fs.readFileSync(path.join(state, 'gateway.runtime.json'), 'utf8'));
        const client = new Client(runtime.authDatabase.url ? { connectionString: runtime.authDatabase.url } : runtime.authDatabase);
        await client.connect();
        try {
          await client.query('begin');
          if (service) await client.query('set local role service_role');
          const r = await client.query({ text: sql, rowMode: 'array' });
          await client.query('commit');
          return r.rows[0]?.[0] ?? null;
        } finally {
          await client.end();
        }
      },
      secrets: () =>
        Object.fromEntries(
          fs
            .readFileSync(path.join(state, 'secrets.env'), 'utf8')
            .split('\n')
            .filter(Boolean)
            .map((l) => l.split('=')),
        ),
      log: () => fs.readFileSync(path.join(state, 'gateway.log'), 'utf8'),
      stop: () => {
        try {
          run(env, ['down']);
        } finally {
          fs.rmSync(dir, { recursive: true, force: true });
          fs.rmSync(clusterDir, { recursive: true, force: true });
        }
      },
    };
  } catch (err) {
    if (!up) {
      try {
        run(env, ['down']);
      } catch {
        // Nothing was running.
      }
      fs.rmSync(dir, { recursive: true, force: true });
      fs.rmSync(clusterDir, { recursive: true, force: true });
    }
    throw err;
  }
}

module.exports = { startStack, buildSetting, freePort, ROOT };

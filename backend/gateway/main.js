'use strict';
// The cloud backend's gateway: speaks the hosted client's REST, auth and functions protocol and maps
// each request onto PostgreSQL, which alone decides what a request may see and change.
//
//   node gateway/main.js CONFIG.json
//
// Logs one line per request (method, path without its query, status, time) and nothing of what a
// request carries.

const http = require('node:http');
const https = require('node:https');
const { Pool, Client } = require('pg');
const { loadConfig } = require('./config');
const { loadCatalog } = require('./catalog');
const { HttpError, corsHeaders, send } = require('./http');
const { Rest } = require('./rest');
const { Auth } = require('./auth');
const { HealthPing } = require('./healthPing');

const log = (line) => process.stderr.write(`[gateway] ${line}\n`);

async function rebuildRollup(pool) {
  const client = await pool.connect();
  try {
    await client.query('begin');
    await client.query('set local role service_role');
    const r = await client.query('select public.rebuild_matchup_rollup() as n');
    await client.query('commit');
    return r.rows[0].n;
  } catch (err) {
    await client.query('rollback').catch(() => {});
    throw err;
  } finally {
    client.release();
  }
}

// Re-reads the catalogue whenever a migration says so (NOTIFY pgrst, 'reload schema'), as the hosted
// REST server does.
function followSchemaChanges(config, reload) {
  let stopped = false;
  let client = null;
  let timer = null;
  const connect = () => {
    if (stopped) return;
    client = new Client(config.database);
    client.on('error', () => {});
    client.on('end', () => {
      if (!stopped) timer = setTimeout(connect, 2000);
    });
    client.on('notification', (n) => {
      if (n.channel === 'pgrst' && (n.payload === '' || n.payload === 'reload schema')) reload();
    });
    client
      .connect()
      .then(() => client.query('listen pgrst'))
      .catch(() => {
        client.end().catch(() => {});
      });
  };
  connect();
  return () => {
    stopped = true;
    clearTimeout(timer);
    if (client) client.end().catch(() => {});
  };
}

async function start(configFile) {
  const config = loadConfig(configFile);
  const data = new Pool({ ...config.database, max: config.poolSize, application_name: 'gateway-data' });
  const authPool = new Pool({ ...config.authDatabase, max: Math.max(2, Math.floor(config.poolSize / 2)), application_name: 'gateway-auth' });
  data.on('error', () => {});
  authPool.on('error', () => {});
  const rest = new Rest({ config, pool: data, catalog: await loadCatalog(data) });
  const auth = new Auth({ config, pool: authPool, log });
  const healthPing = new HealthPing({ config, rest });

  let reloading = false;
  const reload = () => {
    if (reloading) return;
    reloading = true;
    loadCatalog(data)
      .then((catalog) => {
        rest.setCatalog(catalog);
        log('schema reloaded');
      })
      .catch((err) => log(`schema reload failed: ${err.code ?? err.message}`))
      .finally(() => {
        reloading = false;
      });
  };
  const stopFollowing = followSchemaChanges(config, reload);

  const handler = async (req, res) => {
    const started = process.hrtime.bigint();
    const cors = corsHeaders(req);
    for (const [k, v] of Object.entries(cors)) res.setHeader(k, v);
    let url;
    try {
      url = new URL(req.url, 'http://gateway');
    } catch {
      send(res, 400, { message: 'bad request address' });
      return;
    }
    try {
      if (req.method === 'OPTIONS') {
        send(res, 204, null);
      } else if (url.pathname.startsWith('/rest/v1/')) {
        await rest.handle(req, res, url, url.pathname.slice('/rest/v1/'.length));
      } else if (url.pathname.startsWith('/auth/v1/')) {
        await auth.handle(req, res, url, url.pathname.slice('/auth/v1/'.length));
      } else if (url.pathname === '/functions/v1/health-ping') {
        await healthPing.handle(req, res, url);
      } else if (url.pathname === '/health' && req.method === 'GET') {
        await Promise.all([data.query('select 1'), authPool.query('select 1')]);
        send(res, 200, { ok: true });
      } else {
        send(res, 404, { message: 'no such endpoint' });
      }
    } catch (err) {
      if (err instanceof HttpError) {
        send(res, err.status, err.body, err.headers);
      } else if (err && (err.code === 'ECONNREFUSED' || err.code === 'ENOENT' || String(err.code ?? '').startsWith('08'))) {
        log(`database unreachable: ${err.code}`);
        send(res, 503, { code: 'PGRST001', message: 'Database client error. Retrying the connection.', details: null, hint: null });
      } else {
        log(`${req.method} ${url.pathname} failed: ${err && err.code ? err.code : 'internal error'}`);
        send(res, 500, { code: 'PGRST000', message: 'internal error', details: null, hint: null });
      }
    } finally {
      if (config.logRequests) {
        const ms = Number(process.hrtime.bigint() - started) / 1e6;
        log(`${req.method} ${url.pathname} ${res.statusCode} ${ms.toFixed(1)}ms`);
      }
    }
  };

  const options = { maxHeaderSize: 32 * 1024, requestTimeout: 30_000, headersTimeout: 15_000 };
  const server = config.listen.tls
    ? https.createServer({ ...options, cert: config.listen.tls.cert, key: config.listen.tls.key }, handler)
    : http.createServer(options, handler);
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(config.listen.port, config.listen.host, resolve);
  });
  const address = server.address();
  log(`listening on ${config.listen.host}:${address.port} for ${config.publicUrl}`);

  let rollupTimer = null;
  if (config.rollupEverySeconds > 0) {
    const tick = () =>
      rebuildRollup(authPool)
        .catch((err) => log(`matchup roll-up rebuild failed: ${err.code ?? err.message}`))
        .finally(() => {
          rollupTimer = setTimeout(tick, config.rollupEverySeconds * 1000);
          rollupTimer.unref();
        });
    rollupTimer = setTimeout(tick, Math.min(config.rollupEverySeconds, 30) * 1000);
    rollupTimer.unref();
  }

  process.on('SIGHUP', reload);
  const stop = () => {
    clearTimeout(rollupTimer);
    stopFollowing();
    server.close();
    server.closeAllConnections?.();
    Promise.allSettled([data.end(), authPool.end()]).then(() => process.exit(0));
    setTimeout(() => process.exit(0), 3000).unref();
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  return { server, port: address.port };
}

if (require.main === module) {
  start(process.argv[2] ?? 'gateway.json').catch((err) => {
    log(err.configuration ? err.message : `could not start: ${err.code ?? err.message}`);
    process.exit(1);
  });
}

module.exports = { start, rebuildRollup };

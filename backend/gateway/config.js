'use strict';
// The gateway's configuration: one JSON file (readable by its owner alone, as it holds the token
// secret and the database passwords). Missing values take the defaults below; wrong ones stop start-up
// with a message that names the key, never its value.

const fs = require('node:fs');

function fail(message) {
  const err = new Error(`configuration: ${message}`);
  err.configuration = true;
  return err;
}

function database(value, name) {
  if (!value || typeof value !== 'object') throw fail(`"${name}" must be an object (a "url", or host, port, database, user, password)`);
  if (typeof value.url === 'string') return { connectionString: value.url };
  for (const key of ['host', 'database', 'user']) {
    if (typeof value[key] !== 'string' || value[key] === '') throw fail(`"${name}.${key}" is required`);
  }
  return { host: value.host, port: Number(value.port ?? 5432), database: value.database, user: value.user, password: value.password };
}

function loadConfig(file) {
  let raw;
  try {
    raw = JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (err) {
    throw fail(`cannot read ${file}: ${err.code ?? 'not JSON'}`);
  }
  const listen = raw.listen ?? {};
  const port = Number(listen.port ?? 54321);
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw fail('"listen.port" must be a port number');
  const host = typeof listen.host === 'string' ? listen.host : '127.0.0.1';
  const tls = listen.tlsCert && listen.tlsKey ? { cert: fs.readFileSync(listen.tlsCert), key: fs.readFileSync(listen.tlsKey) } : null;
  const publicUrl = String(raw.publicUrl ?? `${tls ? 'https' : 'http'}://${host}:${port}`).replace(/\/+$/, '');
  try {
    new URL(publicUrl);
  } catch {
    throw fail('"publicUrl" is not an address');
  }
  const keys = Array.isArray(raw.publishableKeys) ? raw.publishableKeys.filter((k) => typeof k === 'string' && k.length >= 20) : [];
  if (keys.length === 0) throw fail('"publishableKeys" needs at least one key of 20 characters or more');
  if (typeof raw.jwtSecret !== 'string' || raw.jwtSecret.length < 32) throw fail('"jwtSecret" must be at least 32 characters');
  const siteUrl = String(raw.siteUrl ?? 'https://marrowlight.app').replace(/\/+$/, '');
  const redirects = Array.isArray(raw.redirectAllowList) && raw.redirectAllowList.length > 0
    ? raw.redirectAllowList.map(String)
    : [`${siteUrl}/auth/callback.html`];
  for (const r of redirects) {
    try {
      new URL(r);
    } catch {
      throw fail('"redirectAllowList" holds an entry that is not an address');
    }
  }
  const mail = raw.mail && Array.isArray(raw.mail.command) && raw.mail.command.length > 0
    ? { command: raw.mail.command.map(String), from: raw.mail.from ? String(raw.mail.from) : undefined }
    : null;
  if (mail && mail.from && /[\r\n]/.test(mail.from)) throw fail('"mail.from" must be one line');
  return {
    listen: { host, port, tls },
    publicUrl,
    publishableKeys: keys,
    jwtSecret: raw.jwtSecret,
    database: database(raw.database, 'database'),
    authDatabase: database(raw.authDatabase, 'authDatabase'),
    siteUrl,
    redirectAllowList: redirects,
    providers: raw.providers && typeof raw.providers === 'object' ? raw.providers : {},
    mail,
    rollupEverySeconds: Number(raw.rollupEverySeconds ?? 900),
    maxRows: Number(raw.maxRows ?? 1000),
    poolSize: Number(raw.poolSize ?? 10),
    authTriesPerMinute: Number(raw.authTriesPerMinute ?? 60),
    refreshReuseSeconds: Number(raw.refreshReuseSeconds ?? 10),
    healthPingsPerMinute: Number(raw.healthPingsPerMinute ?? 30),
    logRequests: raw.logRequests !== false,
  };
}

module.exports = { loadConfig };

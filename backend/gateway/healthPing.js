'use strict';
// The backend function "health-ping": the app's once-a-day anonymous status report. It takes the
// publishable key, a JSON object of exactly the report's eight keys with their types (2 KiB at most),
// and stores one row per installation id and day through `record_health_ping`, as `anon`.

const { HttpError, readBody, send, clientAddress, Limiter } = require('./http');

const BODY_LIMIT = 2048;

const FIELDS = {
  installId: (v) => typeof v === 'string' && /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(v),
  appVersion: (v) => typeof v === 'string' && /^[0-9A-Za-z][0-9A-Za-z.+-]{0,31}$/.test(v),
  parserVersion: (v) => typeof v === 'string' && /^[0-9A-Za-z][0-9A-Za-z.+-]{0,15}$/.test(v),
  os: (v) => v === 'windows' || v === 'macos' || v === 'linux' || v === 'unknown',
  logFound: (v) => typeof v === 'boolean',
  detailedLogs: (v) => v === null || typeof v === 'boolean',
  parseErrors: (v) => Number.isSafeInteger(v) && v >= 0 && v <= 2_000_000_000,
  matchesLast24h: (v) => Number.isSafeInteger(v) && v >= 0 && v <= 100_000,
};

function refuse(status, message) {
  return new HttpError(status, { error: message });
}

// The report's fields, or a refusal that names the first thing wrong.
function readReport(text) {
  let body;
  try {
    body = JSON.parse(text);
  } catch {
    throw refuse(400, 'the body is not JSON');
  }
  if (body === null || typeof body !== 'object' || Array.isArray(body)) throw refuse(400, 'the body is not a JSON object');
  const keys = Object.keys(body);
  const extra = keys.filter((k) => !Object.prototype.hasOwnProperty.call(FIELDS, k));
  if (extra.length > 0) throw refuse(400, `unexpected keys: ${extra.slice(0, 5).map((k) => k.slice(0, 40)).join(', ')}`);
  for (const [key, ok] of Object.entries(FIELDS)) {
    if (!Object.prototype.hasOwnProperty.call(body, key)) throw refuse(400, `missing key: ${key}`);
    if (!ok(body[key])) throw refuse(400, `wrong value for ${key}`);
  }
  return body;
}

class HealthPing {
  constructor({ config, rest }) {
    this.config = config;
    this.rest = rest;
    this.perAddress = new Limiter(config.healthPingsPerMinute ?? 30, 60_000);
  }

  async handle(req, res, url) {
    if (req.method !== 'POST') throw refuse(405, 'POST a report');
    const bearer = /^Bearer\s+(\S+)$/i.exec(String(req.headers.authorization ?? '').trim())?.[1];
    const key = bearer ?? req.headers.apikey;
    if (typeof key !== 'string' || !this.config.publishableKeys.includes(key)) throw refuse(401, 'the publishable key is required');
    if (!this.perAddress.allow(clientAddress(req))) throw refuse(429, 'too many reports from this address');
    const report = readReport(await readBody(req, BODY_LIMIT));
    await this.rest.call({ role: 'anon', claims: { role: 'anon' }, userId: null, sessionId: null }, { method: 'POST', path: url.pathname }, 'record_health_ping', {
      install_id: report.installId,
      app_version: report.appVersion,
      parser_version: report.parserVersion,
      os: report.os,
      log_found: report.logFound,
      detailed_logs: report.detailedLogs,
      parse_errors: report.parseErrors,
      matches_last_24h: report.matchesLast24h,
    });
    send(res, 200, { ok: true });
  }
}

module.exports = { HealthPing, readReport };

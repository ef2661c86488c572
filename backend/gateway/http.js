'use strict';
// What every endpoint shares: reading a bounded body, JSON answers, CORS for pages that fetch from
// their own origin, and the client's address for the per-address limits.

class HttpError extends Error {
  constructor(status, body, headers = {}) {
    super(typeof body === 'object' && body && body.message ? body.message : String(body));
    this.status = status;
    this.body = body;
    this.headers = headers;
  }
}

// Reads the whole body, refusing more than `limit` bytes (413) before it is all in memory.
function readBody(req, limit) {
  return new Promise((resolve, reject) => {
    const declared = Number(req.headers['content-length']);
    if (Number.isFinite(declared) && declared > limit) {
      req.resume();
      reject(new HttpError(413, { code: 'PGRST413', message: `Request body is larger than ${limit} bytes`, details: null, hint: null }));
      return;
    }
    const chunks = [];
    let size = 0;
    let done = false;
    req.on('data', (chunk) => {
      if (done) return;
      size += chunk.length;
      if (size > limit) {
        done = true;
        req.resume();
        reject(new HttpError(413, { code: 'PGRST413', message: `Request body is larger than ${limit} bytes`, details: null, hint: null }));
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => {
      if (!done) {
        done = true;
        resolve(Buffer.concat(chunks).toString('utf8'));
      }
    });
    req.on('error', (err) => {
      if (!done) {
        done = true;
        reject(err);
      }
    });
  });
}

// Parses a JSON body; an empty one is `empty`.
function parseJson(text, empty) {
  if (text.trim() === '') return empty;
  try {
    return JSON.parse(text);
  } catch {
    throw new HttpError(400, { code: 'PGRST102', message: 'Empty or invalid json', details: null, hint: null });
  }
}

const TOKEN_LIST = /^[A-Za-z0-9!#$%&'*+.^_`|~-]+(\s*,\s*[A-Za-z0-9!#$%&'*+.^_`|~-]+)*$/;

// Pages call from their own origin with tokens in headers (never cookies), so any origin may call.
function corsHeaders(req) {
  const headers = {
    'access-control-allow-origin': '*',
    'access-control-expose-headers': 'content-range, content-location, x-supabase-api-version, retry-after',
  };
  if (req.method === 'OPTIONS') {
    const asked = String(req.headers['access-control-request-headers'] ?? '');
    headers['access-control-allow-methods'] = 'GET, HEAD, POST, PATCH, PUT, DELETE, OPTIONS';
    headers['access-control-allow-headers'] = TOKEN_LIST.test(asked)
      ? asked
      : 'authorization, apikey, content-type, prefer, range, x-client-info, x-supabase-api-version, accept-profile, content-profile';
    headers['access-control-max-age'] = '600';
  }
  return headers;
}

function send(res, status, body, headers = {}) {
  if (res.headersSent) return;
  let payload = null;
  const out = { ...headers };
  if (body !== undefined && body !== null && status !== 204) {
    if (typeof body === 'string' || Buffer.isBuffer(body)) {
      payload = body;
      out['content-type'] ??= 'application/json; charset=utf-8';
    } else {
      payload = JSON.stringify(body);
      out['content-type'] ??= 'application/json; charset=utf-8';
    }
  }
  res.writeHead(status, out);
  res.end(payload ?? undefined);
}

function redirect(res, location, headers = {}) {
  send(res, 302, null, { ...headers, location, 'cache-control': 'no-store' });
}

function clientAddress(req) {
  return req.socket.remoteAddress ?? 'unknown';
}

// A fixed-window count per key: `allow(key)` is false once `most` calls came within `windowMs`.
class Limiter {
  constructor(most, windowMs) {
    this.most = most;
    this.windowMs = windowMs;
    this.windows = new Map();
  }
  allow(key, now = Date.now()) {
    let w = this.windows.get(key);
    if (!w || now - w.start >= this.windowMs) {
      if (this.windows.size > 50_000) this.sweep(now);
      w = { start: now, count: 0 };
      this.windows.set(key, w);
    }
    w.count += 1;
    return w.count <= this.most;
  }
  sweep(now) {
    for (const [k, w] of this.windows) if (now - w.start >= this.windowMs) this.windows.delete(k);
  }
}

module.exports = { HttpError, readBody, parseJson, corsHeaders, send, redirect, clientAddress, Limiter };

'use strict';
// Access tokens: compact JWS with HMAC-SHA256 only. A token with any other algorithm (among them
// "none"), a bad signature, no expiry or an expiry in the past is refused before its claims are read.

const crypto = require('node:crypto');

const HEADER = Buffer.from(JSON.stringify({ alg: 'HS256', typ: 'JWT' })).toString('base64url');
const B64URL = /^[A-Za-z0-9_-]+$/;

function signature(secret, signingInput) {
  return crypto.createHmac('sha256', secret).update(signingInput).digest();
}

function sign(claims, secret) {
  const body = Buffer.from(JSON.stringify(claims)).toString('base64url');
  const input = `${HEADER}.${body}`;
  return `${input}.${signature(secret, input).toString('base64url')}`;
}

function decodeJson(part) {
  if (!B64URL.test(part)) return undefined;
  try {
    const value = JSON.parse(Buffer.from(part, 'base64url').toString('utf8'));
    return value && typeof value === 'object' && !Array.isArray(value) ? value : undefined;
  } catch {
    return undefined;
  }
}

// Answers { claims } for a valid token, else { error, expired? } with the reason.
function verify(token, secret, now = Date.now()) {
  if (typeof token !== 'string' || token.length > 8192) return { error: 'malformed token' };
  const parts = token.split('.');
  if (parts.length !== 3 || parts.some((p) => p === '')) return { error: 'malformed token' };
  const header = decodeJson(parts[0]);
  if (!header || header.alg !== 'HS256' || (header.typ !== undefined && header.typ !== 'JWT') || header.crit !== undefined) {
    return { error: 'unsupported token algorithm' };
  }
  if (!B64URL.test(parts[2])) return { error: 'malformed token' };
  const given = Buffer.from(parts[2], 'base64url');
  const expected = signature(secret, `${parts[0]}.${parts[1]}`);
  if (given.length !== expected.length || !crypto.timingSafeEqual(given, expected)) return { error: 'invalid signature' };
  const claims = decodeJson(parts[1]);
  if (!claims) return { error: 'malformed token' };
  const seconds = Math.floor(now / 1000);
  if (typeof claims.exp !== 'number' || !Number.isFinite(claims.exp)) return { error: 'token has no expiry' };
  if (claims.exp <= seconds) return { error: 'token is expired', expired: true };
  if (claims.nbf !== undefined && !(typeof claims.nbf === 'number' && claims.nbf <= seconds + 30)) {
    return { error: 'token is not valid yet' };
  }
  return { claims };
}

module.exports = { sign, verify };

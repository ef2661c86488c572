'use strict';
// Random tokens and the one-way forms they are stored in. Nothing here is ever logged.

const crypto = require('node:crypto');

// 256 random bits, URL-safe.
const randomToken = () => crypto.randomBytes(32).toString('base64url');

const sha256 = (text) => crypto.createHash('sha256').update(text, 'utf8').digest('hex');

// An e-mail code is only a million guesses wide, so its stored form is keyed with the gateway's secret
// and the address: a copy of the table alone does not give the codes away.
const codeDigest = (secret, email, code) => crypto.createHmac('sha256', secret).update(`${email}:${code}`).digest('hex');

function sameText(a, b) {
  const x = Buffer.from(String(a));
  const y = Buffer.from(String(b));
  return x.length === y.length && crypto.timingSafeEqual(x, y);
}

// The S256 challenge of a PKCE verifier.
const pkceChallenge = (verifier) => crypto.createHash('sha256').update(verifier, 'ascii').digest('base64url');

const sixDigits = () => String(crypto.randomInt(0, 1_000_000)).padStart(6, '0');

module.exports = { randomToken, sha256, codeDigest, sameText, pkceChallenge, sixDigits };

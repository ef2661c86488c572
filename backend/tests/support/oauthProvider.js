'use strict';
// A stand-in for the sign-in providers (Google and Discord) in tests: their authorize page approves at
// once as the account the test chose, their token endpoint trades the code for an access token, and
// their profile endpoint answers in the provider's own shape. Only Node's own modules, so the road
// tests of the real program use it as well.
//
//   const provider = await startProvider({ clientId, clientSecret, tls? });
//   provider.signInAs({ sub, email, name })     // the account the next sign-in approves
//   provider.urls('google')                     // { authorizeUrl, tokenUrl, userInfoUrl }
//   provider.requests                           // [{ method, path }] without codes or tokens

const http = require('node:http');
const https = require('node:https');
const crypto = require('node:crypto');

function startProvider({ clientId, clientSecret, tls = null, host = '127.0.0.1', port = 0 }) {
  let account = { sub: 'provider-user-1', email: 'player@example.test', name: 'Test Player' };
  const codes = new Map();
  const tokens = new Map();
  const requests = [];

  const answer = (res, status, body, headers = {}) => {
    res.writeHead(status, { 'content-type': 'application/json', ...headers });
    res.end(JSON.stringify(body));
  };

  const profile = (kind, who) =>
    kind === 'discord'
      ? { id: who.sub, username: who.username ?? who.name.replace(/\s+/g, '').toLowerCase(), global_name: who.name, email: who.email, verified: who.verified ?? true }
      : { sub: who.sub, email: who.email, email_verified: who.verified ?? true, name: who.name, picture: 'https://example.test/p.png' };

  const handler = (req, res) => {
    const url = new URL(req.url, 'http://provider');
    const [, kind, step] = url.pathname.split('/');
    requests.push({ method: req.method, path: url.pathname });
    let body = '';
    req.on('data', (c) => {
      body += c;
      if (body.length > 65536) req.destroy();
    });
    req.on('end', () => {
      if (kind !== 'google' && kind !== 'discord') return answer(res, 404, { error: 'not_found' });
      if (step === 'authorize' && req.method === 'GET') {
        const p = url.searchParams;
        if (p.get('client_id') !== clientId || p.get('response_type') !== 'code') return answer(res, 400, { error: 'invalid_request' });
        const code = crypto.randomBytes(16).toString('hex');
        codes.set(code, { kind, who: { ...account }, redirectUri: p.get('redirect_uri') });
        const back = new URL(p.get('redirect_uri'));
        back.searchParams.set('code', code);
        back.searchParams.set('state', p.get('state') ?? '');
        res.writeHead(302, { location: back.toString() });
        return res.end();
      }
      if (step === 'token' && req.method === 'POST') {
        const form = new URLSearchParams(body);
        const grant = codes.get(form.get('code') ?? '');
        codes.delete(form.get('code') ?? '');
        if (form.get('client_id') !== clientId || form.get('client_secret') !== clientSecret) return answer(res, 401, { error: 'invalid_client' });
        if (!grant || grant.kind !== kind || grant.redirectUri !== form.get('redirect_uri')) return answer(res, 400, { error: 'invalid_grant' });
        const token = crypto.randomBytes(16).toString('hex');
        tokens.set(token, grant);
        return answer(res, 200, { access_token: token, token_type: 'Bearer', expires_in: 3600 });
      }
      if (step === 'userinfo' && req.method === 'GET') {
        const token = /^Bearer (\S+)$/.exec(req.headers.authorization ?? '')?.[1];
        const grant = tokens.get(token ?? '');
        if (!grant) return answer(res, 401, { error: 'invalid_token' });
        return answer(res, 200, profile(kind, grant.who));
      }
      return answer(res, 404, { error: 'not_found' });
    });
  };

  const server = tls ? https.createServer(tls, handler) : http.createServer(handler);
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      const base = `${tls ? 'https' : 'http'}://${host}:${server.address().port}`;
      resolve({
        base,
        requests,
        signInAs(who) {
          account = { ...who };
        },
        urls(kind, origin = base) {
          return { authorizeUrl: `${origin}/${kind}/authorize`, tokenUrl: `${origin}/${kind}/token`, userInfoUrl: `${origin}/${kind}/userinfo` };
        },
        close: () => new Promise((done) => server.close(() => done())),
      });
    });
  });
}

module.exports = { startProvider };

// Run on its own it serves until it is ended, and prints its base address as one JSON line:
//   node oauthProvider.js CLIENT_ID CLIENT_SECRET
if (require.main === module) {
  const [clientId, clientSecret] = process.argv.slice(2);
  startProvider({ clientId, clientSecret }).then((p) => {
    process.stdout.write(`${JSON.stringify({ base: p.base })}\n`);
    process.on('SIGTERM', () => p.close().then(() => process.exit(0)));
  });
}

'use strict';
// What the gateway refuses before the database sees it, and the health report function.

const { describe, it, before } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { oauthSignIn } = require('./clients');

function token(header, claims, secret) {
  const part = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
  const input = `${part(header)}.${part(claims)}`;
  const signature = secret === null ? '' : crypto.createHmac('sha256', secret).update(input).digest('base64url');
  return `${input}.${signature}`;
}

const report = (overrides = {}) => ({
  installId: '0f8e2b1c-3d4a-4b6c-8d9e-0a1b2c3d4e5f',
  appVersion: '3.9.9',
  parserVersion: '1',
  os: 'linux',
  logFound: true,
  detailedLogs: null,
  parseErrors: 0,
  matchesLast24h: 3,
  ...overrides,
});

module.exports = (stack) => {
  describe('the gateway', () => {
    let user;
    const rest = (path, { headers = {}, ...init } = {}) =>
      fetch(`${stack.url}/rest/v1/${path}`, { ...init, headers: { apikey: stack.key, ...headers } });

    before(async () => {
      user = await oauthSignIn(stack, 'google', { sub: 'gw-1', email: 'gw@example.test', name: 'Gate' });
    });

    describe('refused requests', () => {
      const cases = [
        ['an unknown table', 'no_such_table?select=*', 404, 'PGRST205'],
        ['an unknown column', 'match_backup?select=nope', 400, '42703'],
        ['an unknown filter column', 'match_backup?nope=eq.1', 400, '42703'],
        ['an unknown operator', 'match_backup?match_id=gt.1', 400, 'PGRST100'],
        ['a negated filter', 'match_backup?match_id=not.eq.1', 400, 'PGRST100'],
        ['an embedded table', 'decks?select=*,profiles(*)', 400, 'PGRST100'],
        ['a column name that tries SQL', 'match_backup?select=match_id;drop%20table%20decks', 400, '42703'],
        ['a value that tries SQL', `profiles?id=eq.1'%20or%20'1'='1`, 400, '22P02'],
        ['a bad order', 'match_backup?order=ended_at.sideways', 400, 'PGRST100'],
      ];
      for (const [what, path, status, code] of cases) {
        it(`refuses ${what}`, async () => {
          const r = await rest(path, { headers: { authorization: `Bearer ${user.session.access_token}` } });
          assert.equal(r.status, status);
          assert.equal((await r.json()).code, code);
        });
      }

      it('refuses deleting or changing without a filter', async () => {
        const auth = { authorization: `Bearer ${user.session.access_token}` };
        const del = await rest('match_backup', { method: 'DELETE', headers: auth });
        assert.equal(del.status, 400);
        assert.equal((await del.json()).code, '21000');
        const patch = await rest('profiles', { method: 'PATCH', headers: { ...auth, 'content-type': 'application/json' }, body: '{"cloud_enabled":true}' });
        assert.equal(patch.status, 400);
      });

      it('refuses a body over 1 MiB, unread', async () => {
        const big = JSON.stringify([{ match_id: 'x'.repeat(1024 * 1024) }]);
        const r = await rest('match_backup', {
          method: 'POST',
          headers: { authorization: `Bearer ${user.session.access_token}`, 'content-type': 'application/json' },
          body: big,
        });
        assert.equal(r.status, 413);
      });

      it('refuses tokens it did not sign, that expired, or that are not a user\'s', async () => {
        const { JWT_SECRET } = stack.secrets();
        const now = Math.floor(Date.now() / 1000);
        const claims = { sub: user.user.id, role: 'authenticated', aud: 'authenticated', session_id: user.session.access_token ? JSON.parse(Buffer.from(user.session.access_token.split('.')[1], 'base64url')).session_id : '', exp: now + 600, iat: now };
        const forged = [
          ['signed with another secret', token({ alg: 'HS256', typ: 'JWT' }, claims, 'x'.repeat(64))],
          ['without a signature (alg none)', token({ alg: 'none', typ: 'JWT' }, claims, null)],
          ['with alg none but a signature', token({ alg: 'none' }, claims, JWT_SECRET)],
          ['expired', token({ alg: 'HS256', typ: 'JWT' }, { ...claims, exp: now - 5 }, JWT_SECRET)],
          ['claiming the service role', token({ alg: 'HS256', typ: 'JWT' }, { ...claims, role: 'service_role' }, JWT_SECRET)],
          ['for another audience', token({ alg: 'HS256', typ: 'JWT' }, { ...claims, aud: 'other' }, JWT_SECRET)],
          ['of a session that never was', token({ alg: 'HS256', typ: 'JWT' }, { ...claims, session_id: crypto.randomUUID() }, JWT_SECRET)],
          ['not a token at all', 'garbage'],
        ];
        for (const [what, bad] of forged) {
          const r = await rest('profiles?select=id', { headers: { authorization: `Bearer ${bad}` } });
          assert.equal(r.status, 401, `a token ${what} is refused`);
          const u = await fetch(`${stack.url}/auth/v1/user`, { headers: { apikey: stack.key, authorization: `Bearer ${bad}` } });
          assert.ok(u.status === 401 || u.status === 403, `the user endpoint refuses a token ${what}`);
        }
        const sure = await rest('profiles?select=id', { headers: { authorization: `Bearer ${user.session.access_token}` } });
        assert.equal(sure.status, 200, 'the real token still works');
      });

      it('refuses a missing or wrong publishable key', async () => {
        const none = await fetch(`${stack.url}/rest/v1/matchup_rollup?select=*`);
        assert.equal(none.status, 401);
        const wrong = await fetch(`${stack.url}/rest/v1/matchup_rollup?select=*`, { headers: { apikey: 'sb_publishable_not_this_one_at_all' } });
        assert.equal(wrong.status, 401);
        const anon = await rest('profiles?select=id');
        assert.equal(anon.status, 401, 'anon reads no profile');
      });

      it('answers CORS preflights for the page\'s own fetch', async () => {
        const r = await fetch(`${stack.url}/rest/v1/profiles?select=id`, {
          method: 'OPTIONS',
          headers: { origin: 'mlg-app://localhost', 'access-control-request-method': 'GET', 'access-control-request-headers': 'apikey, authorization, x-client-info' },
        });
        assert.equal(r.status, 204);
        assert.equal(r.headers.get('access-control-allow-origin'), '*');
        assert.match(r.headers.get('access-control-allow-headers'), /authorization/);
      });
    });

    describe('the health report function', () => {
      const send = (body, headers = {}) =>
        fetch(`${stack.url}/functions/v1/health-ping`, {
          method: 'POST',
          headers: { 'content-type': 'application/json', authorization: `Bearer ${stack.key}`, ...headers },
          body: typeof body === 'string' ? body : JSON.stringify(body),
        });
      const stored = () => stack.value('select count(*)::integer from public.health_pings', { service: true });

      it('stores one row per installation a day', async () => {
        assert.equal((await send(report())).status, 200);
        assert.equal((await send(report({ matchesLast24h: 4 }))).status, 200);
        assert.equal(await stored(), 1);
        assert.equal(await stack.value(`select matches_last_24h || '|' || os from public.health_pings`, { service: true }), '4|linux');
      });

      const refused = [
        ['an extra key', report({ opponent: 'Rival' }), 400],
        ['a missing key', (({ os, ...rest }) => rest)(report()), 400],
        ['a number as text', report({ parseErrors: '0' }), 400],
        ['a negative count', report({ matchesLast24h: -1 }), 400],
        ['NaN in place of a count', '{"installId":"0f8e2b1c-3d4a-4b6c-8d9e-0a1b2c3d4e5f","appVersion":"3.9.9","parserVersion":"1","os":"linux","logFound":true,"detailedLogs":null,"parseErrors":NaN,"matchesLast24h":1}', 400],
        ['an unknown system', report({ os: 'plan9' }), 400],
        ['an id that is not one', report({ installId: 'x'.repeat(36) }), 400],
        ['a body over 2 KiB', report({ appVersion: `1${'.0'.repeat(1100)}` }), 413],
        ['not an object', [report()], 400],
      ];
      for (const [what, body, status] of refused) {
        it(`refuses ${what}, storing nothing`, async () => {
          const before = await stored();
          assert.equal((await send(body, { authorization: `Bearer ${stack.key}` }).then((r) => r.status)), status);
          assert.equal(await stored(), before);
        });
      }

      it('needs the publishable key', async () => {
        const r = await send(report({ installId: '1f8e2b1c-3d4a-4b6c-8d9e-0a1b2c3d4e5f' }), { authorization: 'Bearer nope' });
        assert.equal(r.status, 401);
      });
    });
  });
};

'use strict';
// Who a data request runs as. The publishable key alone (in `apikey`, and as the bearer when nobody is
// signed in) makes an `anon` request; a bearer access token that this gateway signed, that has not
// expired, whose role is `authenticated` and whose session is still signed in makes an `authenticated`
// one. Anything else is refused before the database sees the request.

const { HttpError } = require('./http');
const jwt = require('./jwt');

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

function bearerOf(req) {
  const header = req.headers.authorization;
  if (typeof header !== 'string') return null;
  const m = /^Bearer\s+(\S+)$/i.exec(header.trim());
  if (!m) throw new HttpError(401, { code: 'PGRST301', message: 'Authorization header is not a bearer token', details: null, hint: null });
  return m[1];
}

function requireApiKey(req, config) {
  const key = req.headers.apikey;
  if (typeof key !== 'string' || key === '') {
    throw new HttpError(401, { message: 'No API key found in request', hint: 'No `apikey` request header or url param was found.' });
  }
  if (!config.publishableKeys.includes(key)) {
    throw new HttpError(401, { message: 'Invalid API key', hint: 'Double check your publishable API key.' });
  }
}

// Checks an access token's signature, expiry and role. Answers its claims or throws 401.
function verifiedClaims(token, config) {
  const checked = jwt.verify(token, config.jwtSecret);
  if (checked.error) {
    throw new HttpError(401, {
      code: checked.expired ? 'PGRST303' : 'PGRST301',
      message: checked.expired ? 'JWT expired' : `JWT is not valid: ${checked.error}`,
      details: null,
      hint: null,
    });
  }
  const c = checked.claims;
  if (!isUserToken(c)) {
    throw new HttpError(401, { code: 'PGRST301', message: 'JWT is not valid: not a user access token', details: null, hint: null });
  }
  return c;
}

// Whether verified claims are those of a signed-in user's access token (and not, say, a service key's).
function isUserToken(c) {
  return c.role === 'authenticated' && c.aud === 'authenticated' && typeof c.sub === 'string' && UUID.test(c.sub) &&
    typeof c.session_id === 'string' && UUID.test(c.session_id);
}

// The role and claims of a data request (apikey required).
function resolveRole(req, config) {
  requireApiKey(req, config);
  const bearer = bearerOf(req);
  if (bearer === null || config.publishableKeys.includes(bearer)) {
    return { role: 'anon', claims: { role: 'anon' }, userId: null, sessionId: null };
  }
  const claims = verifiedClaims(bearer, config);
  return { role: 'authenticated', claims, userId: claims.sub, sessionId: claims.session_id };
}

// Runs `work(client)` in one transaction as the request's role, with its claims where the database's
// `auth.uid()` reads them. A signed-in request whose session has ended is refused (401).
async function asRole(pool, who, request, work) {
  const client = await pool.connect();
  let broken = false;
  try {
    await client.query('begin');
    // One round trip: the session check is planned, and its rights checked, as the gateway's own role
    // before the settings switch to the request's role for the statements that follow.
    const set = await client.query(
      `select ($6::uuid is null or exists (select 1 from auth.sessions where id = $6::uuid and user_id = $7::uuid)) as alive,
              set_config('role', $1, true), set_config('request.jwt.claims', $2, true),
              set_config('request.method', $3, true), set_config('request.path', $4, true),
              set_config('statement_timeout', $5, true), set_config('timezone', 'UTC', true)`,
      [who.role, JSON.stringify(who.claims), request.method, request.path, request.statementTimeout ?? '8s', who.sessionId, who.userId],
    );
    if (set.rows[0].alive !== true) {
      throw new HttpError(401, { code: 'PGRST301', message: 'JWT is not valid: the session has ended', details: null, hint: null });
    }
    const result = await work(client);
    await client.query('commit');
    return result;
  } catch (err) {
    try {
      await client.query('rollback');
    } catch {
      broken = true;
    }
    throw err;
  } finally {
    client.release(broken);
  }
}

module.exports = { resolveRole, asRole, verifiedClaims, isUserToken, bearerOf, requireApiKey, UUID };

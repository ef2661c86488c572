'use strict';
// The sign-in endpoints under `/auth/v1`, as the app's client calls them:
//   GET  authorize   provider sign-in in the browser (PKCE S256 required), to the provider
//   GET  callback    back from the provider: a one-use code (5 minutes) to the allowed redirect
//   POST token       grant_type=pkce (code + verifier) or refresh_token (rotating, stored hashed)
//   POST otp         an e-mail one-time code (stored keyed-hashed), mailed through a command
//   POST verify      that code for a session
//   GET  user        the signed-in user
//   POST logout      scope global, local or others
// Access tokens are HS256 JWTs for one hour. No token, code or secret is ever logged.

const { spawn } = require('node:child_process');
const { HttpError, readBody, parseJson, send, redirect, clientAddress, Limiter } = require('./http');
const jwt = require('./jwt');
const { randomToken, sha256, codeDigest, sameText, pkceChallenge, sixDigits } = require('./secrets');
const { configuredProviders, providerIdentity } = require('./providers');
const { bearerOf, requireApiKey, isUserToken } = require('./requestRole');

const ACCESS_TOKEN_SECONDS = 3600;
const CODE_LIFETIME_MS = 5 * 60_000;
const STATE_LIFETIME_MS = 10 * 60_000;
const OTP_LIFETIME_MS = 10 * 60_000;
const OTP_RESEND_MS = 60_000;
const OTP_MOST_FAILURES = 5;
// A refresh token used again within `refreshReuseSeconds` (a lost answer, two tabs) gets a sibling
// instead of ending the session; later reuse means the token leaked, and the session ends.
const AUTH_BODY_LIMIT = 16 * 1024;
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]{2,}$/;
const PKCE_TEXT = /^[A-Za-z0-9._~-]{43,128}$/;
const CHALLENGE_TEXT = /^[A-Za-z0-9_-]{43}$/;

function authError(status, code, message) {
  return new HttpError(status, { code, error_code: code, msg: message, message }, { 'x-supabase-api-version': '2024-01-01' });
}

function userJson(user, identities) {
  return {
    id: user.id,
    aud: user.aud,
    role: user.role,
    email: user.email ?? '',
    email_confirmed_at: user.email_confirmed_at,
    phone: '',
    confirmed_at: user.email_confirmed_at,
    last_sign_in_at: user.last_sign_in_at,
    app_metadata: user.raw_app_meta_data ?? {},
    user_metadata: user.raw_user_meta_data ?? {},
    identities: identities.map((i) => ({
      identity_id: i.id,
      id: i.provider_id,
      user_id: i.user_id,
      identity_data: i.identity_data,
      provider: i.provider,
      email: i.email,
      last_sign_in_at: i.last_sign_in_at,
      created_at: i.created_at,
      updated_at: i.updated_at,
    })),
    created_at: user.created_at,
    updated_at: user.updated_at,
    is_anonymous: false,
  };
}

// Appends `params` to a redirect address, keeping what it already carries.
function withParams(address, params) {
  const url = new URL(address);
  for (const [k, v] of Object.entries(params)) url.searchParams.set(k, v);
  return url.toString();
}

class Auth {
  constructor({ config, pool, log }) {
    this.config = config;
    this.pool = pool;
    this.log = log;
    this.providers = configuredProviders(config);
    this.allowed = new Set(config.redirectAllowList);
    // Per address: sign-in attempts that cost the server or could guess at something.
    this.tries = new Limiter(config.authTriesPerMinute ?? 60, 60_000);
  }

  async handle(req, res, url, rest) {
    const route = `${req.method} ${rest}`;
    if (route === 'GET authorize') return this.authorize(req, res, url);
    if (route === 'GET callback') return this.callback(req, res, url);
    if (route === 'GET health' || route === 'GET settings') {
      return send(res, 200, { external: Object.fromEntries([...this.providers.keys()].map((p) => [p, true])), email: true });
    }
    requireApiKey(req, this.config);
    if (route === 'POST token') return this.token(req, res, url);
    if (route === 'POST otp') return this.otp(req, res);
    if (route === 'POST verify') return this.verify(req, res);
    if (route === 'GET user') return this.user(req, res);
    if (route === 'POST logout') return this.logout(req, res, url);
    throw authError(404, 'not_found', 'no such auth endpoint');
  }

  limit(req) {
    if (!this.tries.allow(clientAddress(req))) {
      throw authError(429, 'over_request_rate_limit', 'Too many requests from this address. Try again in a minute.');
    }
  }

  redirectTarget(asked) {
    if (typeof asked === 'string' && this.allowed.has(asked)) return asked;
    return this.config.redirectAllowList[0];
  }

  // ---- provider sign-in ----------------------------------------------------------------------

  async authorize(req, res, url) {
    this.limit(req);
    const p = url.searchParams;
    const provider = this.providers.get(p.get('provider') ?? '');
    if (!provider) throw authError(400, 'validation_failed', 'Unsupported provider: provider is not enabled');
    const challenge = p.get('code_challenge') ?? '';
    const method = (p.get('code_challenge_method') ?? '').toLowerCase();
    if (method !== 's256' || !CHALLENGE_TEXT.test(challenge)) {
      throw authError(400, 'validation_failed', 'A PKCE code challenge with the S256 method is required');
    }
    const state = randomToken();
    await this.pool.query(
      'insert into auth.oauth_states (state_hash, provider, code_challenge, redirect_to) values ($1, $2, $3, $4)',
      [sha256(state), provider.name, challenge, this.redirectTarget(p.get('redirect_to'))],
    );
    await this.pool.query(`delete from auth.oauth_states where created_at < now() - interval '1 day'`);
    const target = new URL(provider.authorizeUrl);
    target.searchParams.set('client_id', provider.clientId);
    target.searchParams.set('redirect_uri', this.callbackUrl());
    target.searchParams.set('response_type', 'code');
    target.searchParams.set('scope', p.get('scopes') ? `${provider.scopes} ${p.get('scopes')}`.slice(0, 500) : provider.scopes);
    target.searchParams.set('state', state);
    redirect(res, target.toString());
  }

  callbackUrl() {
    return `${this.config.publicUrl}/auth/v1/callback`;
  }

  async callback(req, res, url) {
    this.limit(req);
    const p = url.searchParams;
    const state = p.get('state') ?? '';
    const taken = await this.pool.query(
      'delete from auth.oauth_states where state_hash = $1 returning provider, code_challenge, redirect_to, created_at',
      [sha256(state)],
    );
    const flow = taken.rows[0];
    if (!flow || Date.now() - new Date(flow.created_at).getTime() > STATE_LIFETIME_MS) {
      throw authError(400, 'bad_oauth_state', 'This sign-in has expired or was already used. Start it again from the app.');
    }
    const fail = (error, description) => redirect(res, withParams(flow.redirect_to, { error, error_description: description }));
    if (p.get('error')) return fail('access_denied', 'The sign-in was cancelled at the provider.');
    const provider = this.providers.get(flow.provider);
    const code = p.get('code') ?? '';
    if (!provider || code === '' || code.length > 2048) return fail('server_error', 'The provider sent no sign-in code.');
    let identity;
    try {
      identity = await providerIdentity(provider, code, this.callbackUrl());
    } catch (err) {
      this.log(`sign-in with ${provider.name} failed: ${err.message}`);
      return fail('server_error', 'The sign-in provider could not be reached. Try again.');
    }
    const userId = await this.userForIdentity(provider.name, identity);
    const authCode = randomToken();
    await this.pool.query(
      'insert into auth.flow_state (code_hash, user_id, provider, code_challenge) values ($1, $2, $3, $4)',
      [sha256(authCode), userId, provider.name, flow.code_challenge],
    );
    await this.pool.query(`delete from auth.flow_state where created_at < now() - interval '1 day'`);
    redirect(res, withParams(flow.redirect_to, { code: authCode }));
  }

  // The user of a provider account: the one it signed in before, else the user with the same verified
  // address, else a new user.
  async userForIdentity(providerName, identity) {
    const client = await this.pool.connect();
    try {
      await client.query('begin');
      const known = await client.query(
        'select user_id from auth.identities where provider = $1 and provider_id = $2 for update',
        [providerName, identity.id],
      );
      let userId = known.rows[0]?.user_id;
      const email = identity.email ? identity.email.toLowerCase() : null;
      if (!userId && email && identity.emailVerified) {
        const byEmail = await client.query('select id from auth.users where lower(email) = $1 and email_confirmed_at is not null', [email]);
        userId = byEmail.rows[0]?.id;
      }
      if (!userId) {
        const created = await client.query(
          `insert into auth.users (email, email_confirmed_at, raw_app_meta_data, raw_user_meta_data, last_sign_in_at)
           values ($1, case when $2 then now() end, $3, $4, now()) returning id`,
          [email && identity.emailVerified ? email : null, identity.emailVerified, { provider: providerName, providers: [providerName] }, identity.metadata],
        );
        userId = created.rows[0].id;
      } else {
        const current = await client.query('select raw_app_meta_data from auth.users where id = $1 for update', [userId]);
        const app = current.rows[0]?.raw_app_meta_data ?? {};
        const providers = [...new Set([...(Array.isArray(app.providers) ? app.providers : []), providerName])];
        await client.query(
          `update auth.users
              set last_sign_in_at = now(), updated_at = now(),
                  raw_user_meta_data = raw_user_meta_data || $2::jsonb, raw_app_meta_data = $3::jsonb
            where id = $1`,
          [userId, identity.metadata, { ...app, providers }],
        );
      }
      await client.query(
        `insert into auth.identities (user_id, provider, provider_id, identity_data, email, last_sign_in_at)
         values ($1, $2, $3, $4, $5, now())
         on conflict (provider, provider_id) do update
           set identity_data = excluded.identity_data, email = excluded.email, last_sign_in_at = now(), updated_at = now()`,
        [userId, providerName, identity.id, identity.metadata, email],
      );
      await client.query('commit');
      return userId;
    } catch (err) {
      await client.query('rollback').catch(() => {});
      throw err;
    } finally {
      client.release();
    }
  }

  // ---- sessions ------------------------------------------------------------------------------

  async loadUser(userId) {
    const [u, i] = await Promise.all([
      this.pool.query('select * from auth.users where id = $1', [userId]),
      this.pool.query('select * from auth.identities where user_id = $1 order by created_at', [userId]),
    ]);
    return u.rows[0] ? userJson(u.rows[0], i.rows) : null;
  }

  accessToken(user, sessionId, method) {
    const now = Math.floor(Date.now() / 1000);
    const exp = now + ACCESS_TOKEN_SECONDS;
    const token = jwt.sign(
      {
        iss: `${this.config.publicUrl}/auth/v1`,
        sub: user.id,
        aud: 'authenticated',
        exp,
        iat: now,
        email: user.email,
        phone: '',
        app_metadata: user.app_metadata,
        user_metadata: user.user_metadata,
        role: 'authenticated',
        aal: 'aal1',
        amr: [{ method, timestamp: now }],
        session_id: sessionId,
        is_anonymous: false,
      },
      this.config.jwtSecret,
    );
    return { token, exp };
  }

  async newSession(userId, method) {
    const session = await this.pool.query('insert into auth.sessions (user_id) values ($1) returning id', [userId]);
    const sessionId = session.rows[0].id;
    const refresh = randomToken();
    await this.pool.query('insert into auth.refresh_tokens (token_hash, session_id, user_id) values ($1, $2, $3)', [
      sha256(refresh),
      sessionId,
      userId,
    ]);
    await this.pool.query('update auth.users set last_sign_in_at = now() where id = $1', [userId]);
    return this.sessionAnswer(userId, sessionId, refresh, method);
  }

  async sessionAnswer(userId, sessionId, refresh, method) {
    const user = await this.loadUser(userId);
    if (!user) throw authError(403, 'user_not_found', 'User from sub claim in JWT does not exist');
    const { token, exp } = this.accessToken(user, sessionId, method);
    return { access_token: token, token_type: 'bearer', expires_in: ACCESS_TOKEN_SECONDS, expires_at: exp, refresh_token: refresh, user };
  }

  async token(req, res, url) {
    this.limit(req);
    const body = parseJson(await readBody(req, AUTH_BODY_LIMIT), {});
    const grant = url.searchParams.get('grant_type');
    if (grant === 'pkce') return send(res, 200, await this.exchangeCode(body), { 'x-supabase-api-version': '2024-01-01' });
    if (grant === 'refresh_token') return send(res, 200, await this.refresh(body), { 'x-supabase-api-version': '2024-01-01' });
    throw authError(400, 'unsupported_grant_type', 'unsupported_grant_type');
  }

  async exchangeCode(body) {
    const code = typeof body?.auth_code === 'string' ? body.auth_code : '';
    const verifier = typeof body?.code_verifier === 'string' ? body.code_verifier : '';
    if (code === '' || code.length > 256 || !PKCE_TEXT.test(verifier)) {
      throw authError(400, 'validation_failed', 'invalid request: both auth code and code verifier should be non-empty');
    }
    // Taken whatever happens next: a code works once, and a wrong verifier burns it.
    const taken = await this.pool.query(
      'delete from auth.flow_state where code_hash = $1 returning user_id, provider, code_challenge, created_at',
      [sha256(code)],
    );
    const flow = taken.rows[0];
    if (!flow) throw authError(404, 'flow_state_not_found', 'invalid flow state, no valid flow state found');
    if (Date.now() - new Date(flow.created_at).getTime() > CODE_LIFETIME_MS) {
      throw authError(400, 'flow_state_expired', 'invalid flow state, flow state has expired');
    }
    if (!sameText(pkceChallenge(verifier), flow.code_challenge)) {
      throw authError(400, 'bad_code_verifier', 'code challenge does not match previously saved code verifier');
    }
    return this.newSession(flow.user_id, 'oauth');
  }

  async refresh(body) {
    const given = typeof body?.refresh_token === 'string' ? body.refresh_token : '';
    if (given === '' || given.length > 256) throw authError(400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
    const hash = sha256(given);
    const claimed = await this.pool.query(
      'update auth.refresh_tokens set revoked_at = now() where token_hash = $1 and revoked_at is null returning id, session_id, user_id',
      [hash],
    );
    let row = claimed.rows[0];
    if (!row) {
      const used = await this.pool.query('select id, session_id, user_id, revoked_at from auth.refresh_tokens where token_hash = $1', [hash]);
      const old = used.rows[0];
      if (!old) throw authError(400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
      if (Date.now() - new Date(old.revoked_at).getTime() > this.config.refreshReuseSeconds * 1000) {
        await this.pool.query('delete from auth.sessions where id = $1', [old.session_id]);
        throw authError(400, 'refresh_token_already_used', 'Invalid Refresh Token: Already Used');
      }
      row = old;
    }
    const next = randomToken();
    await this.pool.query('insert into auth.refresh_tokens (token_hash, session_id, user_id, parent_id) values ($1, $2, $3, $4)', [
      sha256(next),
      row.session_id,
      row.user_id,
      row.id,
    ]);
    await this.pool.query('update auth.sessions set updated_at = now() where id = $1', [row.session_id]);
    return this.sessionAnswer(row.user_id, row.session_id, next, 'token_refresh');
  }

  // ---- e-mail codes --------------------------------------------------------------------------

  async otp(req, res) {
    this.limit(req);
    const body = parseJson(await readBody(req, AUTH_BODY_LIMIT), {});
    const email = typeof body?.email === 'string' ? body.email.trim().toLowerCase() : '';
    if (email.length > 254 || !EMAIL.test(email)) throw authError(400, 'validation_failed', 'Unable to validate email address: invalid format');
    if (!this.config.mail?.command) throw authError(400, 'email_provider_disabled', 'Email sign-in is not enabled here');
    let user = (await this.pool.query('select id from auth.users where lower(email) = $1', [email])).rows[0];
    if (!user) {
      if (body.create_user === false) throw authError(422, 'otp_disabled', 'Signups not allowed for otp');
      user = (
        await this.pool.query(
          `insert into auth.users (email, raw_app_meta_data, raw_user_meta_data) values ($1, $2, '{}')
           on conflict do nothing returning id`,
          [email, { provider: 'email', providers: ['email'] }],
        )
      ).rows[0] ?? (await this.pool.query('select id from auth.users where lower(email) = $1', [email])).rows[0];
    }
    const pending = await this.pool.query('select created_at from auth.one_time_tokens where email = $1', [email]);
    if (pending.rows[0] && Date.now() - new Date(pending.rows[0].created_at).getTime() < OTP_RESEND_MS) {
      throw authError(429, 'over_email_send_rate_limit', 'For security purposes, you can only request this after 60 seconds.');
    }
    const code = sixDigits();
    await this.pool.query(
      `insert into auth.one_time_tokens (email, user_id, token_hash) values ($1, $2, $3)
       on conflict (email) do update set token_hash = excluded.token_hash, user_id = excluded.user_id,
         failed_attempts = 0, created_at = now()`,
      [email, user.id, codeDigest(this.config.jwtSecret, email, code)],
    );
    try {
      await this.mail(email, code);
    } catch (err) {
      await this.pool.query('delete from auth.one_time_tokens where email = $1', [email]);
      this.log(`sign-in mail could not be sent: ${err.message}`);
      throw authError(500, 'unexpected_failure', 'Error sending the sign-in code email');
    }
    send(res, 200, {}, { 'x-supabase-api-version': '2024-01-01' });
  }

  // Hands one message to the mail command on its standard input (the address was checked above, so
  // it cannot add headers).
  mail(email, code) {
    const [command, ...args] = this.config.mail.command;
    const from = this.config.mail.from ?? `Marrowlight <no-reply@${new URL(this.config.siteUrl).hostname}>`;
    const message = [
      `To: ${email}`,
      `From: ${from}`,
      'Subject: Your Marrowlight sign-in code',
      'Content-Type: text/plain; charset=utf-8',
      '',
      `Your sign-in code is ${code}.`,
      '',
      'It works once, within 10 minutes. If you did not ask for it, ignore this message.',
      '',
    ].join('\n');
    return new Promise((resolve, reject) => {
      const child = spawn(command, args, { stdio: ['pipe', 'ignore', 'ignore'] });
      const timer = setTimeout(() => child.kill('SIGKILL'), 15_000);
      child.on('error', (err) => {
        clearTimeout(timer);
        reject(err);
      });
      child.on('close', (status) => {
        clearTimeout(timer);
        if (status === 0) resolve();
        else reject(new Error(`the mail command ended with status ${status}`));
      });
      child.stdin.on('error', () => {});
      child.stdin.end(message);
    });
  }

  async verify(req, res) {
    this.limit(req);
    const body = parseJson(await readBody(req, AUTH_BODY_LIMIT), {});
    const email = typeof body?.email === 'string' ? body.email.trim().toLowerCase() : '';
    const code = typeof body?.token === 'string' ? body.token.trim() : '';
    if (body?.type !== 'email') throw authError(400, 'validation_failed', 'Only e-mail codes are verified here');
    const invalid = () => authError(403, 'otp_expired', 'Token has expired or is invalid');
    if (!EMAIL.test(email) || !/^\d{6}$/.test(code)) throw invalid();
    const pending = (await this.pool.query('select * from auth.one_time_tokens where email = $1', [email])).rows[0];
    if (!pending) throw invalid();
    if (Date.now() - new Date(pending.created_at).getTime() > OTP_LIFETIME_MS) {
      await this.pool.query('delete from auth.one_time_tokens where email = $1', [email]);
      throw invalid();
    }
    if (!sameText(codeDigest(this.config.jwtSecret, email, code), pending.token_hash)) {
      const hit = await this.pool.query(
        'update auth.one_time_tokens set failed_attempts = failed_attempts + 1 where email = $1 returning failed_attempts',
        [email],
      );
      // A code guessed at too often stops working; its row stays, so the next code still waits out
      // the resend time.
      if ((hit.rows[0]?.failed_attempts ?? OTP_MOST_FAILURES) >= OTP_MOST_FAILURES) {
        await this.pool.query(`update auth.one_time_tokens set token_hash = 'spent' where email = $1`, [email]);
      }
      throw invalid();
    }
    const taken = await this.pool.query('delete from auth.one_time_tokens where email = $1 and token_hash = $2 returning user_id', [
      email,
      pending.token_hash,
    ]);
    if (taken.rowCount === 0) throw invalid();
    await this.pool.query('update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()) where id = $1', [pending.user_id]);
    send(res, 200, await this.newSession(pending.user_id, 'otp'), { 'x-supabase-api-version': '2024-01-01' });
  }

  // ---- the signed-in user --------------------------------------------------------------------

  // The claims of the request's access token, with its session still signed in.
  async signedIn(req) {
    const token = bearerOf(req);
    if (!token || this.config.publishableKeys.includes(token)) throw authError(401, 'no_authorization', 'This endpoint requires a valid Bearer token');
    const checked = jwt.verify(token, this.config.jwtSecret);
    if (checked.error) throw authError(401, 'bad_jwt', `invalid JWT: ${checked.error}`);
    const c = checked.claims;
    if (!isUserToken(c)) throw authError(401, 'bad_jwt', 'invalid JWT: not a user access token');
    const alive = await this.pool.query('select 1 from auth.sessions where id = $1 and user_id = $2', [c.session_id, c.sub]);
    if (alive.rowCount === 0) throw authError(403, 'session_not_found', 'Session from session_id claim in JWT does not exist');
    return c;
  }

  async user(req, res) {
    const claims = await this.signedIn(req);
    const user = await this.loadUser(claims.sub);
    if (!user) throw authError(403, 'user_not_found', 'User from sub claim in JWT does not exist');
    send(res, 200, user, { 'x-supabase-api-version': '2024-01-01' });
  }

  async logout(req, res, url) {
    const claims = await this.signedIn(req);
    const scope = url.searchParams.get('scope') ?? 'global';
    if (scope === 'local') await this.pool.query('delete from auth.sessions where id = $1', [claims.session_id]);
    else if (scope === 'others') await this.pool.query('delete from auth.sessions where user_id = $1 and id <> $2', [claims.sub, claims.session_id]);
    else if (scope === 'global') await this.pool.query('delete from auth.sessions where user_id = $1', [claims.sub]);
    else throw authError(400, 'validation_failed', 'scope must be global, local or others');
    send(res, 204, null);
  }
}

module.exports = { Auth };

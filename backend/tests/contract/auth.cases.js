'use strict';
// Signing in, as the app does it: a provider in the browser with PKCE, and an e-mail code; then
// staying signed in (rotating refresh tokens) and signing out.

const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { newClient, oauthSignIn, otpSignIn, followProviderSignIn, callbackOf, lastMailedCode } = require('./clients');

const post = (stack, path, body, headers = {}) =>
  fetch(`${stack.url}${path}`, {
    method: 'POST',
    headers: { apikey: stack.key, 'content-type': 'application/json', ...headers },
    body: JSON.stringify(body),
  });

// Starts a provider sign-in and follows it to the site's callback without exchanging the code.
async function codeFor(stack, account, options = {}) {
  const client = newClient(stack);
  stack.provider.signInAs(account);
  const started = await client.auth.signInWithOAuth({
    provider: 'google',
    options: { redirectTo: options.redirectTo ?? callbackOf(stack), skipBrowserRedirect: true },
  });
  const { params, hops } = await followProviderSignIn(started.data.url, options.stopAt ?? callbackOf(stack));
  return { client, code: params.get('code'), params, hops };
}

module.exports = (stack) => {
  describe('provider sign-in', () => {
    it('signs in with Google and with Discord, each account its own user with a profile', async () => {
      const google = await oauthSignIn(stack, 'google', { sub: 'g-100', email: 'gina@example.test', name: 'Gina Gale' });
      assert.equal(google.user.email, 'gina@example.test');
      assert.equal(google.user.user_metadata.full_name, 'Gina Gale');
      const discord = await oauthSignIn(stack, 'discord', { sub: 'd-200', email: 'dex@example.test', name: 'Dex', username: 'dexplays' });
      assert.equal(discord.user.user_metadata.user_name, 'dexplays');
      assert.notEqual(google.user.id, discord.user.id);
      // Access tokens last an hour, as the hosted sign-in server's do.
      const claims = JSON.parse(Buffer.from(google.session.access_token.split('.')[1], 'base64url').toString('utf8'));
      assert.equal(claims.exp - claims.iat, 3600, 'an access token lasts an hour');
      assert.equal(google.session.expires_in, 3600);

      const { data: fetched, error } = await google.client.auth.getUser();
      assert.equal(error, null);
      assert.equal(fetched.user.id, google.user.id);
      const profile = await google.client.from('profiles').select('cloud_enabled').eq('id', google.user.id).maybeSingle();
      assert.deepEqual(profile, { ...profile, error: null, data: { cloud_enabled: false } });

      const again = await oauthSignIn(stack, 'google', { sub: 'g-100', email: 'gina@example.test', name: 'Gina Gale' });
      assert.equal(again.user.id, google.user.id, 'the same provider account is the same user');
    });

    it('hands out a code only to the allowed callback, and a code works once, with its verifier, for 5 minutes', async () => {
      const foreign = await codeFor(stack, { sub: 'g-101', email: 'f@example.test', name: 'F' }, { redirectTo: 'https://evil.example/steal' });
      assert.ok(foreign.hops.every((h) => !h.startsWith('https://evil.example')), 'a redirect off the list never gets the code');
      assert.ok(foreign.code, 'the code went to the app\'s own callback instead');

      const { client, code } = await codeFor(stack, { sub: 'g-102', email: 'once@example.test', name: 'Once' });
      const verifier = JSON.parse([...client.storage.map.entries()].find(([k]) => k.endsWith('-code-verifier'))[1]);
      stack.seen.push(code, verifier);
      const wrong = await post(stack, '/auth/v1/token?grant_type=pkce', { auth_code: code, code_verifier: crypto.randomBytes(32).toString('base64url') });
      assert.equal(wrong.status, 400);
      assert.equal((await wrong.json()).code, 'bad_code_verifier');
      const burnt = await post(stack, '/auth/v1/token?grant_type=pkce', { auth_code: code, code_verifier: verifier });
      assert.equal(burnt.status, 404, 'a wrong verifier burns the code');

      const fresh = await codeFor(stack, { sub: 'g-103', email: 'late@example.test', name: 'Late' });
      await stack.value(`update auth.flow_state set created_at = now() - interval '301 seconds'`);
      const late = await fresh.client.auth.exchangeCodeForSession(fresh.code);
      assert.equal(late.error?.code, 'flow_state_expired');

      const good = await codeFor(stack, { sub: 'g-104', email: 'good@example.test', name: 'Good' });
      assert.equal((await good.client.auth.exchangeCodeForSession(good.code)).error, null);
      const replay = await newClient(stack).auth.exchangeCodeForSession(good.code);
      assert.ok(replay.error, 'a used code gives nothing');
    });

    it('refuses a provider that is not configured and a challenge that is not S256', async () => {
      const none = await fetch(`${stack.url}/auth/v1/authorize?provider=github&code_challenge=${'a'.repeat(43)}&code_challenge_method=s256`, { redirect: 'manual' });
      assert.equal(none.status, 400);
      const plain = await fetch(`${stack.url}/auth/v1/authorize?provider=google&code_challenge=${'a'.repeat(43)}&code_challenge_method=plain`, { redirect: 'manual' });
      assert.equal(plain.status, 400);
      const missing = await fetch(`${stack.url}/auth/v1/authorize?provider=google`, { redirect: 'manual' });
      assert.equal(missing.status, 400);
      const cancelled = await fetch(`${stack.url}/auth/v1/callback?state=not-a-state&code=x`, { redirect: 'manual' });
      assert.equal(cancelled.status, 400);
    });
  });

  describe('e-mail code sign-in', () => {
    it('mails a code that signs in once; the stored form is not the code', async () => {
      const client = newClient(stack);
      const email = 'mail.user@example.test';
      assert.equal((await client.auth.signInWithOtp({ email })).error, null);
      const code = lastMailedCode(stack, email);
      stack.seen.push(code);
      assert.match(code, /^\d{6}$/);
      const stored = await stack.value(`select token_hash from auth.one_time_tokens where email = '${email}'`);
      assert.ok(stored.length === 64 && !stored.includes(code));
      const wrong = await client.auth.verifyOtp({ email, token: code === '000000' ? '111111' : '000000', type: 'email' });
      assert.equal(wrong.error?.code, 'otp_expired');
      const ok = await client.auth.verifyOtp({ email, token: code, type: 'email' });
      assert.equal(ok.error, null);
      assert.equal(ok.data.user.email, email);
      stack.seen.push(ok.data.session.access_token, ok.data.session.refresh_token);
      const again = await newClient(stack).auth.verifyOtp({ email, token: code, type: 'email' });
      assert.ok(again.error, 'a code works once');
    });

    it('lets a code be guessed five times at most, and mails one a minute', async () => {
      const client = newClient(stack);
      const email = 'guess@example.test';
      await client.auth.signInWithOtp({ email });
      const code = lastMailedCode(stack, email);
      stack.seen.push(code);
      for (let i = 0; i < 5; i += 1) {
        const guess = String((Number(code) + 1 + i) % 1_000_000).padStart(6, '0');
        await client.auth.verifyOtp({ email, token: guess, type: 'email' });
      }
      assert.ok((await client.auth.verifyOtp({ email, token: code, type: 'email' })).error, 'after five wrong guesses the code is dead');
      const soon = await client.auth.signInWithOtp({ email });
      assert.equal(soon.error?.status, 429);
    });

    it('signs in with the e-mail code the way the app does, through `otpSignIn`', async () => {
      const { user } = await otpSignIn(stack, 'otp.helper@example.test');
      assert.equal(user.email, 'otp.helper@example.test');
    });
  });

  describe('staying signed in and signing out', () => {
    it('rotates refresh tokens, stores them hashed, and ends the session when an old one comes back late', async () => {
      const { client, session } = await oauthSignIn(stack, 'google', { sub: 'g-300', email: 'rot@example.test', name: 'Rot' });
      assert.equal(await stack.value(`select count(*)::integer from auth.refresh_tokens where token_hash = '${session.refresh_token}'`), 0);
      const refreshed = await client.auth.refreshSession();
      assert.equal(refreshed.error, null);
      stack.seen.push(refreshed.data.session.access_token, refreshed.data.session.refresh_token);
      assert.notEqual(refreshed.data.session.refresh_token, session.refresh_token);
      assert.ok(refreshed.data.session.expires_at - Math.floor(Date.now() / 1000) > 3500, 'access tokens last an hour');

      const soon = await post(stack, '/auth/v1/token?grant_type=refresh_token', { refresh_token: session.refresh_token });
      assert.equal(soon.status, 200, 'an old token used again at once (a lost answer) still works');
      const sibling = await soon.json();
      stack.seen.push(sibling.access_token, sibling.refresh_token);

      await new Promise((r) => setTimeout(r, 1200));
      const late = await post(stack, '/auth/v1/token?grant_type=refresh_token', { refresh_token: session.refresh_token });
      assert.equal(late.status, 400);
      assert.equal((await late.json()).code, 'refresh_token_already_used');
      const after = await client.auth.getUser(refreshed.data.session.access_token);
      assert.ok(after.error, 'a reused token ends its whole session');
    });

    it('signs out globally and locally; a signed-out token reaches nothing', async () => {
      const first = await oauthSignIn(stack, 'google', { sub: 'g-400', email: 'out@example.test', name: 'Out' });
      const second = await oauthSignIn(stack, 'google', { sub: 'g-400', email: 'out@example.test', name: 'Out' });
      assert.equal((await second.client.auth.signOut({ scope: 'local' })).error, null);
      assert.equal((await first.client.auth.getUser()).error, null, 'a local sign-out leaves the other device signed in');

      const token = first.session.access_token;
      assert.equal((await first.client.auth.signOut()).error, null);
      assert.equal((await first.client.auth.getSession()).data.session, null);
      const rest = await fetch(`${stack.url}/rest/v1/profiles?select=id`, { headers: { apikey: stack.key, authorization: `Bearer ${token}` } });
      assert.equal(rest.status, 401);
      const user = await fetch(`${stack.url}/auth/v1/user`, { headers: { apikey: stack.key, authorization: `Bearer ${token}` } });
      assert.equal(user.status, 403);
      const refresh = await post(stack, '/auth/v1/token?grant_type=refresh_token', { refresh_token: first.session.refresh_token });
      assert.equal(refresh.status, 400);
    });
  });
};

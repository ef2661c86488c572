'use strict';
// The app's client library as the app sets it up (PKCE, a session storage of its own), and the two
// ways of signing in, driven the way a browser and a mailbox would.

const fs = require('node:fs');
const { createClient } = require('@supabase/supabase-js');

function memoryStorage() {
  const map = new Map();
  return {
    map,
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => void map.set(k, v),
    removeItem: (k) => void map.delete(k),
  };
}

function newClient(stack, storage = memoryStorage()) {
  const client = createClient(stack.url, stack.key, {
    auth: { storage, persistSession: true, autoRefreshToken: false, detectSessionInUrl: false, flowType: 'pkce' },
  });
  client.storage = storage;
  return client;
}

const callbackOf = (stack) => `${stack.site}/auth/callback.html`;

// Follows the sign-in from the app's provider URL through the provider to the redirect; answers the
// parameters the site's callback page would get, and the addresses on the way.
async function followProviderSignIn(startUrl, stopAt) {
  let next = startUrl;
  const hops = [];
  for (let i = 0; i < 6; i += 1) {
    hops.push(next);
    if (next.startsWith(stopAt)) return { params: new URL(next).searchParams, hops };
    const r = await fetch(next, { redirect: 'manual' });
    const location = r.headers.get('location');
    if (r.status !== 302 || !location) {
      const body = await r.text();
      throw new Error(`sign-in stopped at ${new URL(next).pathname} with ${r.status}: ${body.slice(0, 200)}`);
    }
    next = location;
  }
  throw new Error('too many redirects');
}

// A provider sign-in as `account`: answers { client, session, user, code }.
async function oauthSignIn(stack, provider, account, { client = newClient(stack), redirectTo = callbackOf(stack) } = {}) {
  stack.provider.signInAs(account);
  const started = await client.auth.signInWithOAuth({ provider, options: { redirectTo, skipBrowserRedirect: true } });
  if (started.error) throw started.error;
  const { params } = await followProviderSignIn(started.data.url, callbackOf(stack));
  const code = params.get('code');
  if (!code) throw new Error(`no code in the callback: ${params}`);
  const exchanged = await client.auth.exchangeCodeForSession(code);
  if (exchanged.error) throw exchanged.error;
  stack.seen.push(code, exchanged.data.session.access_token, exchanged.data.session.refresh_token);
  return { client, session: exchanged.data.session, user: exchanged.data.user, code };
}

function lastMailedCode(stack, email) {
  const text = fs.existsSync(stack.mailFile) ? fs.readFileSync(stack.mailFile, 'utf8') : '';
  const messages = text.split(/(?=^To: )/m).filter((m) => m.startsWith(`To: ${email}\n`));
  const m = /sign-in code is (\d{6})\./.exec(messages[messages.length - 1] ?? '');
  return m ? m[1] : null;
}

async function otpSignIn(stack, email, client = newClient(stack)) {
  const sent = await client.auth.signInWithOtp({ email, options: { shouldCreateUser: true } });
  if (sent.error) throw sent.error;
  const code = lastMailedCode(stack, email);
  stack.seen.push(code);
  const verified = await client.auth.verifyOtp({ email, token: code, type: 'email' });
  if (verified.error) throw verified.error;
  stack.seen.push(verified.data.session.access_token, verified.data.session.refresh_token);
  return { client, session: verified.data.session, user: verified.data.user, code };
}

module.exports = { memoryStorage, newClient, callbackOf, followProviderSignIn, oauthSignIn, otpSignIn, lastMailedCode };

'use strict';
// The sign-in providers: where their OAuth endpoints are, which scopes to ask for, and how their
// profile answer becomes an identity. A provider is offered only when the configuration gives its
// client id and secret.

const KNOWN = {
  google: {
    authorizeUrl: 'https://accounts.google.com/o/oauth2/v2/auth',
    tokenUrl: 'https://oauth2.googleapis.com/token',
    userInfoUrl: 'https://openidconnect.googleapis.com/v1/userinfo',
    scopes: 'openid email profile',
    identity(p) {
      return {
        id: p.sub,
        email: typeof p.email === 'string' ? p.email : null,
        emailVerified: p.email_verified === true || p.email_verified === 'true',
        metadata: clean({
          full_name: p.name,
          name: p.name,
          avatar_url: p.picture,
          email: p.email,
          provider_id: p.sub,
          sub: p.sub,
        }),
      };
    },
  },
  discord: {
    authorizeUrl: 'https://discord.com/oauth2/authorize',
    tokenUrl: 'https://discord.com/api/oauth2/token',
    userInfoUrl: 'https://discord.com/api/users/@me',
    scopes: 'identify email',
    identity(p) {
      return {
        id: p.id,
        email: typeof p.email === 'string' ? p.email : null,
        emailVerified: p.verified === true,
        metadata: clean({
          full_name: p.global_name ?? p.username,
          name: p.username,
          user_name: p.username,
          preferred_username: p.username,
          email: p.email,
          provider_id: p.id,
          sub: p.id,
        }),
      };
    },
  },
};

function clean(object) {
  const out = {};
  for (const [k, v] of Object.entries(object)) {
    if (typeof v === 'string' && v.length > 0 && v.length <= 512) out[k] = v;
  }
  return out;
}

// The configured providers by name, with the configuration's endpoints over the known ones.
function configuredProviders(config) {
  const out = new Map();
  for (const [name, given] of Object.entries(config.providers ?? {})) {
    const known = KNOWN[name];
    if (!known || !given || !given.clientId || !given.clientSecret) continue;
    out.set(name, {
      name,
      clientId: String(given.clientId),
      clientSecret: String(given.clientSecret),
      authorizeUrl: given.authorizeUrl ?? known.authorizeUrl,
      tokenUrl: given.tokenUrl ?? known.tokenUrl,
      userInfoUrl: given.userInfoUrl ?? known.userInfoUrl,
      scopes: given.scopes ?? known.scopes,
      identity: known.identity,
    });
  }
  return out;
}

const PROVIDER_TIMEOUT_MS = 10_000;

// Trades the provider's code for its access token, then asks for the profile. Answers the identity;
// throws with a message fit for the user (never the provider's secrets or tokens).
async function providerIdentity(provider, code, redirectUri) {
  const form = new URLSearchParams({
    grant_type: 'authorization_code',
    code,
    redirect_uri: redirectUri,
    client_id: provider.clientId,
    client_secret: provider.clientSecret,
  });
  const tokenAnswer = await fetch(provider.tokenUrl, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded', accept: 'application/json' },
    body: form.toString(),
    signal: AbortSignal.timeout(PROVIDER_TIMEOUT_MS),
    redirect: 'error',
  });
  const token = await tokenAnswer.json().catch(() => null);
  if (!tokenAnswer.ok || !token || typeof token.access_token !== 'string') {
    throw new Error(`${provider.name} refused the sign-in code`);
  }
  const profileAnswer = await fetch(provider.userInfoUrl, {
    headers: { authorization: `Bearer ${token.access_token}`, accept: 'application/json' },
    signal: AbortSignal.timeout(PROVIDER_TIMEOUT_MS),
    redirect: 'error',
  });
  const profile = await profileAnswer.json().catch(() => null);
  if (!profileAnswer.ok || !profile || typeof profile !== 'object') throw new Error(`${provider.name} sent no profile`);
  const identity = provider.identity(profile);
  if (typeof identity.id !== 'string' && typeof identity.id !== 'number') throw new Error(`${provider.name} sent no account id`);
  identity.id = String(identity.id);
  if (identity.id === '' || identity.id.length > 255) throw new Error(`${provider.name} sent no account id`);
  if (identity.email !== null && (identity.email.length > 254 || !/^[^\s@]+@[^\s@]+$/.test(identity.email))) identity.email = null;
  return identity;
}

module.exports = { configuredProviders, providerIdentity };

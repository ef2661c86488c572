-- What a hosted project already has before our migrations run, made here for a database of our own:
-- the request roles, the login roles the gateway connects as, the `auth` schema with its users and the
-- helpers that read the verified token's claims, and the default privileges a hosted project gives new
-- objects in `public` (so the migrations revoke and grant exactly as they must there).
--
-- Run once per database, as its owner (the cluster's superuser). Running it again changes nothing.
-- The login roles' passwords are set by `scripts/backend`, never written here.

\set ON_ERROR_STOP on

do $$
begin
  -- The roles a request runs as. Nobody logs in as them; the gateway switches to one per request.
  if not exists (select from pg_roles where rolname = 'anon') then
    create role anon nologin noinherit;
  end if;
  if not exists (select from pg_roles where rolname = 'authenticated') then
    create role authenticated nologin noinherit;
  end if;
  if not exists (select from pg_roles where rolname = 'service_role') then
    create role service_role nologin noinherit bypassrls;
  end if;
  -- The gateway's connection for data requests: it can become anon or authenticated and nothing else,
  -- and without switching it holds no rights to the data at all.
  if not exists (select from pg_roles where rolname = 'authenticator') then
    create role authenticator login noinherit;
  end if;
  -- The gateway's connection for sign-in: owns the auth schema's tables.
  if not exists (select from pg_roles where rolname = 'gateway_auth') then
    create role gateway_auth login noinherit;
  end if;
end
$$;

grant anon, authenticated to authenticator;
grant service_role to gateway_auth;

create schema if not exists auth authorization gateway_auth;
create schema if not exists extensions;
create schema if not exists supabase_migrations;

-- Like a hosted project: the request roles may use `public`, and new tables, functions and sequences
-- there are granted to them unless a migration says otherwise.
grant usage on schema public to anon, authenticated, service_role;
alter default privileges for role postgres in schema public grant all on tables to anon, authenticated, service_role;
alter default privileges for role postgres in schema public grant all on functions to anon, authenticated, service_role;
alter default privileges for role postgres in schema public grant all on sequences to anon, authenticated, service_role;
grant usage on schema auth to anon, authenticated, service_role;

-- Which migrations ran, in the table the vendor's tooling keeps.
create table if not exists supabase_migrations.schema_migrations (
  version text primary key,
  name text,
  statements text[]
);

create table if not exists auth.users (
  instance_id uuid,
  id uuid primary key default gen_random_uuid(),
  aud varchar(255) not null default 'authenticated',
  role varchar(255) not null default 'authenticated',
  email varchar(255),
  email_confirmed_at timestamptz,
  last_sign_in_at timestamptz,
  raw_app_meta_data jsonb not null default '{}'::jsonb,
  raw_user_meta_data jsonb not null default '{}'::jsonb,
  is_anonymous boolean not null default false,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create unique index if not exists users_email_key on auth.users (lower(email)) where email is not null;
alter table auth.users owner to gateway_auth;

-- The claims of the verified token the gateway put into this transaction (empty outside requests).
create or replace function auth.jwt() returns jsonb
language sql stable
as $$
  select coalesce(nullif(current_setting('request.jwt.claims', true), '')::jsonb, '{}'::jsonb)
$$;

-- The signed-in user of this request, or null for anonymous requests.
create or replace function auth.uid() returns uuid
language sql stable
as $$
  select nullif(coalesce(nullif(current_setting('request.jwt.claim.sub', true), ''), auth.jwt() ->> 'sub'), '')::uuid
$$;

create or replace function auth.role() returns text
language sql stable
as $$
  select nullif(coalesce(nullif(current_setting('request.jwt.claim.role', true), ''), auth.jwt() ->> 'role'), '')
$$;

alter function auth.jwt() owner to gateway_auth;
alter function auth.uid() owner to gateway_auth;
alter function auth.role() owner to gateway_auth;
grant execute on function auth.jwt(), auth.uid(), auth.role() to anon, authenticated, service_role;

-- ---- The gateway's own sign-in records (a hosted project keeps its own; nothing else reads these) ----

-- One account at one sign-in provider.
create table if not exists auth.identities (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  provider text not null,
  provider_id text not null,
  identity_data jsonb not null default '{}'::jsonb,
  email text,
  last_sign_in_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  unique (provider, provider_id)
);
create index if not exists identities_user_id_idx on auth.identities (user_id);

-- A signed-in device: its access tokens name it, signing out removes it.
create table if not exists auth.sessions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  aal text not null default 'aal1',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index if not exists sessions_user_id_idx on auth.sessions (user_id);

-- Refresh tokens, stored as their SHA-256 only. Each use revokes the token and issues its child.
create table if not exists auth.refresh_tokens (
  id bigserial primary key,
  token_hash text not null unique,
  session_id uuid not null references auth.sessions (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  parent_id bigint,
  revoked_at timestamptz,
  created_at timestamptz not null default now()
);
create index if not exists refresh_tokens_session_idx on auth.refresh_tokens (session_id);

-- A provider sign-in on its way through the browser: the state sent to the provider (hashed), the
-- PKCE challenge and where the code goes afterwards.
create table if not exists auth.oauth_states (
  state_hash text primary key,
  provider text not null,
  code_challenge text not null,
  redirect_to text not null,
  created_at timestamptz not null default now()
);

-- One-use sign-in codes handed to the redirect, exchanged with the PKCE verifier (hashed).
create table if not exists auth.flow_state (
  code_hash text primary key,
  user_id uuid not null references auth.users (id) on delete cascade,
  provider text not null,
  code_challenge text not null,
  created_at timestamptz not null default now()
);

-- E-mail one-time codes (hashed), one pending per address.
create table if not exists auth.one_time_tokens (
  email text primary key,
  user_id uuid not null references auth.users (id) on delete cascade,
  token_hash text not null,
  failed_attempts integer not null default 0,
  created_at timestamptz not null default now()
);

alter table auth.identities owner to gateway_auth;
alter table auth.sessions owner to gateway_auth;
alter table auth.refresh_tokens owner to gateway_auth;
alter table auth.oauth_states owner to gateway_auth;
alter table auth.flow_state owner to gateway_auth;
alter table auth.one_time_tokens owner to gateway_auth;
alter sequence auth.refresh_tokens_id_seq owner to gateway_auth;

-- The data connection checks that a token's session is still signed in, and nothing more.
grant usage on schema auth to authenticator;
grant select (id, user_id) on auth.sessions to authenticator;

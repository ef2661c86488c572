-- Helpers of the database test suite (loaded into its scratch database only): users, and acting as one
-- the way a request through the gateway does (the `authenticated` role with the token's claims).

create schema if not exists tests;

create or replace function tests.new_user(email text) returns uuid
language sql
as $$
  insert into auth.users (email, email_confirmed_at) values (email, now()) returning id
$$;

-- Acts as `uid` until the end of the transaction or `tests.as_admin()`.
create or replace function tests.as_user(uid uuid) returns void
language plpgsql
as $$
begin
  perform set_config('request.jwt.claims', json_build_object('sub', uid, 'role', 'authenticated')::text, true);
  perform set_config('role', 'authenticated', true);
end
$$;

create or replace function tests.as_anon() returns void
language plpgsql
as $$
begin
  perform set_config('request.jwt.claims', '{"role":"anon"}', true);
  perform set_config('role', 'anon', true);
end
$$;

-- Back to the suite's own superuser, with no claims.
create or replace function tests.as_admin() returns void
language plpgsql
as $$
begin
  perform set_config('role', 'none', true);
  perform set_config('request.jwt.claims', '', true);
end
$$;

-- A backup id as the app makes one: SHA-256 of "{user}:{match}".
create or replace function tests.pair_hash(uid uuid, match text) returns text
language sql immutable
as $$
  select encode(sha256(convert_to(uid::text || ':' || match, 'UTF8')), 'hex')
$$;

-- A shared row of `uid` as the app uploads it.
create or replace function tests.shared_row(uid uuid, n integer, mine text, theirs text, result text, on_play boolean default true)
returns void
language sql
as $$
  insert into public.shared_matches (user_id, client_hash, started_at, ended_at, format, best_of, ranked, rank,
                                     season_ordinal, my_deck_hash, my_archetype, opp_archetype, opp_confidence, result, games)
  values (uid, tests.pair_hash(uid, 'm' || n), now() - interval '1 hour', now(), 'standard', 1, true, 'Gold 2', 90,
          'abcdef0123456789', mine, theirs, 0.8, result,
          jsonb_build_array(jsonb_build_object('onPlay', on_play, 'won', result = 'win')))
$$;

grant usage on schema tests to anon, authenticated;
grant execute on all functions in schema tests to anon, authenticated;

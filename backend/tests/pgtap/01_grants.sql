-- Row rules on every table, and the only grants there are: what the request roles may do at all,
-- before any row rule is asked.
begin;
select plan(46);

select is(
  (select array_agg(c.relname::text order by c.relname)
     from pg_class c join pg_namespace n on n.oid = c.relnamespace
    where n.nspname = 'public' and c.relkind = 'r' and not c.relrowsecurity),
  null,
  'every table in public has row level security switched on'
);

-- Table privileges of the two request roles.
select table_privs_are('public', 'profiles', 'authenticated', array['SELECT'], 'profiles: the owner reads (column updates below)');
select table_privs_are('public', 'profiles', 'anon', array[]::text[], 'profiles: nothing for anon');
select column_privs_are('public', 'profiles', 'cloud_enabled', 'authenticated', array['SELECT', 'UPDATE'], 'profiles.cloud_enabled is the owner''s to set');
select column_privs_are('public', 'profiles', 'profile_public', 'authenticated', array['SELECT', 'UPDATE'], 'profiles.profile_public is the owner''s to set');
select column_privs_are('public', 'profiles', 'display_name', 'authenticated', array['SELECT', 'UPDATE'], 'profiles.display_name is the owner''s to set');
select column_privs_are('public', 'profiles', 'handle', 'authenticated', array['SELECT'], 'profiles.handle changes only through claim_handle');
select column_privs_are('public', 'profiles', 'id', 'authenticated', array['SELECT'], 'profiles.id never changes');

select table_privs_are('public', 'match_backup', 'authenticated', array['SELECT', 'INSERT', 'UPDATE', 'DELETE']);
select table_privs_are('public', 'match_backup', 'anon', array[]::text[]);
select table_privs_are('public', 'shared_matches', 'authenticated', array['SELECT', 'INSERT', 'UPDATE', 'DELETE']);
select table_privs_are('public', 'shared_matches', 'anon', array[]::text[]);
select table_privs_are('public', 'decks', 'authenticated', array['SELECT', 'DELETE'], 'decks: reads and deletes on the table, writes by column');
select table_privs_are('public', 'decks', 'anon', array[]::text[]);
select column_privs_are('public', 'decks', 'is_public', 'authenticated', array['SELECT'], 'decks.is_public only through set_deck_public');
select column_privs_are('public', 'decks', 'public_slug', 'authenticated', array['SELECT'], 'decks.public_slug only through set_deck_public');
select column_privs_are('public', 'decks', 'public_id', 'authenticated', array['SELECT'], 'decks.public_id only through set_deck_public');
select column_privs_are('public', 'decks', 'public_list', 'authenticated', array['SELECT'], 'decks.public_list only through set_deck_public');
select column_privs_are('public', 'decks', 'main', 'authenticated', array['SELECT', 'INSERT', 'UPDATE'], 'decks.main is the owner''s to write');

select table_privs_are('public', 'matchup_rollup', 'anon', array['SELECT'], 'the roll-up: anyone reads');
select table_privs_are('public', 'matchup_rollup', 'authenticated', array['SELECT'], 'the roll-up: nobody writes');

select table_privs_are('public', t, r, array[]::text[], format('%s: nothing for %s', t, r))
  from unnest(array['friend_codes', 'friendships', 'friend_code_attempts', 'health_pings']) t,
       unnest(array['anon', 'authenticated']) r;

-- Functions: run as their owner, with a search path nobody can put objects into.
select is(
  (select array_agg(p.proname::text order by p.proname)
     from pg_proc p join pg_namespace n on n.oid = p.pronamespace
    where n.nspname = 'public' and p.prokind = 'f' and p.prorettype <> 'trigger'::regtype
      and p.proname in ('claim_handle', 'set_deck_public', 'my_friend_code', 'add_friend_by_code', 'remove_friend',
                        'friend_lines', 'rebuild_matchup_rollup', 'record_health_ping')
      and p.prosecdef and p.proconfig @> array['search_path=""']),
  array['add_friend_by_code', 'claim_handle', 'friend_lines', 'my_friend_code', 'rebuild_matchup_rollup',
        'record_health_ping', 'remove_friend', 'set_deck_public'],
  'every remote function is security definer with an empty search path'
);

select is(
  (select array_agg(p.proname::text order by p.proname)
     from pg_proc p join pg_namespace n on n.oid = p.pronamespace
    where n.nspname in ('public', 'private') and p.prosecdef
      and not coalesce(p.proconfig @> array['search_path=""'], false)),
  null,
  'no security definer function runs with the caller''s search path'
);

select ok(has_function_privilege('authenticated', f, 'execute'), format('authenticated may call %s', f))
  from unnest(array['public.claim_handle(text)', 'public.set_deck_public(text, boolean, text)',
                    'public.my_friend_code(boolean)', 'public.add_friend_by_code(text)', 'public.remove_friend(uuid)',
                    'public.friend_lines(integer)']) f;
select ok(not has_function_privilege('anon', f, 'execute'), format('anon may not call %s', f))
  from unnest(array['public.claim_handle(text)', 'public.set_deck_public(text, boolean, text)',
                    'public.my_friend_code(boolean)', 'public.add_friend_by_code(text)', 'public.remove_friend(uuid)',
                    'public.friend_lines(integer)']) f;
select ok(not has_function_privilege('authenticated', 'public.rebuild_matchup_rollup()', 'execute'), 'users cannot rebuild the roll-up');
select ok(not has_function_privilege('anon', 'public.rebuild_matchup_rollup()', 'execute'), 'anon cannot rebuild the roll-up');
select ok(has_function_privilege('anon', 'public.record_health_ping(text, text, text, text, boolean, boolean, integer, integer)', 'execute'),
          'the publishable key may send a health report');

select * from finish();
rollback;

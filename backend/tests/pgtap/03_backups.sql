-- The backup, the shared rows and the decks: each user writes their own rows only, and only while
-- their sharing is on; deleting is always allowed; switching sharing off empties all three at once.
begin;
select plan(30);

select tests.new_user('a@example.test') as a \gset
select tests.new_user('b@example.test') as b \gset
update public.profiles set cloud_enabled = true where id in (:'a', :'b');

-- B's rows, written by B.
select tests.as_user(:'b');
insert into public.match_backup (user_id, match_id, started_at, ended_at, best_of, result)
  values (:'b', tests.pair_hash(:'b', 'm1'), now(), now(), 1, 'win');
select tests.shared_row(:'b', 1, 'standard-mono-red', 'standard-azorius-control', 'win');
insert into public.decks (user_id, deck_hash, name, format, main) values (:'b', 'bbbbbbbbbbbbbbbb', 'Mono Red', 'standard', '{1,2,3}');

select tests.as_user(:'a');
-- Writes of A's own rows.
select lives_ok(format($$ insert into public.match_backup (user_id, match_id, started_at, ended_at, best_of, result, deck_main)
                           values (%L, %L, now(), now(), 3, 'loss', '{4294967295,0}') $$, :'a', tests.pair_hash(:'a', 'm1')),
                'A backs up a match');
select lives_ok(format($$ insert into public.match_backup as t (user_id, match_id, started_at, ended_at, best_of, result)
                           values (%L, %L, now(), now(), 3, 'win')
                           on conflict (user_id, match_id) do update set result = excluded.result $$, :'a', tests.pair_hash(:'a', 'm1')),
                'A upserts their backup');
select is((select result from public.match_backup where user_id = :'a'), 'win', 'the upsert changed A''s row');
select lives_ok(format($$ select tests.shared_row(%L, 1, 'standard-azorius-control', 'standard-mono-red', 'loss') $$, :'a'), 'A shares a match');
select lives_ok(format($$ insert into public.decks (user_id, deck_hash, name, format, main, side)
                           values (%L, 'aaaaaaaaaaaaaaaa', 'Azorius Control', 'standard', '{5,6}', '{}') $$, :'a'), 'A saves a deck');

-- B's rows are out of A's reach.
select is((select count(*)::integer from public.match_backup), 1, 'A reads only their own backup');
select is((select count(*)::integer from public.shared_matches), 1, 'A reads only their own shared rows');
select is((select count(*)::integer from public.decks), 1, 'A reads only their own decks');
select throws_ok(format($$ insert into public.match_backup (user_id, match_id, started_at, ended_at, best_of, result)
                           values (%L, %L, now(), now(), 1, 'win') $$, :'b', tests.pair_hash(:'b', 'forged')),
                 '42501', 'new row violates row-level security policy for table "match_backup"', 'A cannot write a backup row for B');
select throws_ok(format($$ select tests.shared_row(%L, 9, 'standard-x', 'standard-y', 'win') $$, :'b'),
                 '42501', null, 'A cannot share a row as B');
select throws_ok(format($$ insert into public.decks (user_id, deck_hash, name, format, main) values (%L, 'cccccccccccccccc', 'x', 'standard', '{1}') $$, :'b'),
                 '42501', null, 'A cannot save a deck for B');
select is_empty($$ update public.match_backup set result = 'loss' where user_id <> auth.uid() returning 1 $$, 'A cannot change B''s backup');
select is_empty($$ update public.decks set name = 'x' where user_id <> auth.uid() returning 1 $$, 'A cannot change B''s decks');
select is_empty($$ delete from public.match_backup where user_id <> auth.uid() returning 1 $$, 'A cannot delete B''s backup');
select is_empty($$ delete from public.shared_matches where user_id <> auth.uid() returning 1 $$, 'A cannot delete B''s shared rows');
select is_empty($$ delete from public.decks where user_id <> auth.uid() returning 1 $$, 'A cannot delete B''s decks');
select throws_ok(format($$ update public.match_backup set user_id = %L $$, :'b'), '42501', null, 'A cannot hand a row to B');
select throws_ok($$ update public.decks set is_public = true $$, '42501', null, 'a deck is not made public by a write');
select throws_ok($$ update public.decks set public_list = 'x' $$, '42501', null, 'a deck''s public list is not written directly');

-- Sharing off: no writes, deletes still go.
update public.profiles set cloud_enabled = false where id = auth.uid();
select tests.as_admin();
select is((select count(*)::integer from public.match_backup where user_id = :'a')
          + (select count(*)::integer from public.shared_matches where user_id = :'a')
          + (select count(*)::integer from public.decks where user_id = :'a'), 0,
          'switching sharing off deleted A''s backup, shared rows and decks in the same transaction');
select is((select count(*)::integer from public.match_backup where user_id = :'b')
          + (select count(*)::integer from public.shared_matches where user_id = :'b')
          + (select count(*)::integer from public.decks where user_id = :'b'), 3,
          'B''s rows stay');

select tests.as_user(:'a');
select throws_ok(format($$ insert into public.match_backup (user_id, match_id, started_at, ended_at, best_of, result)
                           values (%L, %L, now(), now(), 1, 'win') $$, :'a', tests.pair_hash(:'a', 'm2')),
                 '42501', null, 'no backup while sharing is off');
select throws_ok(format($$ select tests.shared_row(%L, 2, 'standard-a', 'standard-b', 'win') $$, :'a'), '42501', null, 'no shared row while sharing is off');
select throws_ok(format($$ insert into public.decks (user_id, deck_hash, name, format, main) values (%L, 'dddddddddddddddd', 'x', 'standard', '{1}') $$, :'a'),
                 '42501', null, 'no deck while sharing is off');

-- A row of A left over (written by an administrator) can be deleted but not changed while off.
select tests.as_admin();
insert into public.match_backup (user_id, match_id, started_at, ended_at, best_of, result)
  values (:'a', tests.pair_hash(:'a', 'm3'), now(), now(), 1, 'win');
select tests.as_user(:'a');
select is_empty($$ update public.match_backup set result = 'loss' returning 1 $$, 'no update while sharing is off');
select isnt_empty($$ delete from public.match_backup returning 1 $$, 'deleting works with sharing off');

-- What the rows may hold.
select tests.as_admin();
update public.profiles set cloud_enabled = true where id = :'a';
select tests.as_user(:'a');
select throws_ok(format($$ insert into public.match_backup (user_id, match_id, started_at, ended_at, best_of, result)
                           values (%L, 'Not-A-Hash', now(), now(), 1, 'win') $$, :'a'), '23514', null, 'a backup id is a SHA-256 in hex');
select throws_ok(format($$ insert into public.match_backup (user_id, match_id, started_at, ended_at, best_of, result, deck_main)
                           values (%L, %L, now(), now(), 1, 'win', '{-1}') $$, :'a', tests.pair_hash(:'a', 'x')), '23514', null, 'card ids are not negative');
select throws_ok(format($$ insert into public.match_backup (user_id, match_id, started_at, ended_at, best_of, result, deck_main)
                           values (%L, %L, now(), now(), 1, 'win', array(select generate_series(1, 301))::bigint[]) $$, :'a', tests.pair_hash(:'a', 'y')),
                 '23514', null, 'a deck list has at most 300 cards');
select throws_ok(format($$ insert into public.shared_matches (user_id, client_hash, started_at, ended_at, format, best_of, my_archetype, result)
                           values (%L, %L, now(), now(), 'standard', 1, 'Standard-<b>', 'win') $$, :'a', tests.pair_hash(:'a', 'z')),
                 '23514', null, 'an archetype is a slug');

select * from finish();
rollback;

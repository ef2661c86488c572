-- The community numbers: rebuilt from everyone's shared rows, readable by anyone, written by nobody.
begin;
select plan(11);

select tests.new_user('a@example.test') as a \gset
select tests.new_user('b@example.test') as b \gset

-- 30 games of Mono Red against Azorius Control, 18 won: 20 by A (12 won, on the play in 10), 10 by B.
select tests.shared_row(:'a', n, 'standard-mono-red', 'standard-azorius-control', case when n <= 12 then 'win' else 'loss' end, n % 2 = 0)
  from generate_series(1, 20) n;
select tests.shared_row(:'b', n, 'standard-mono-red', 'standard-azorius-control', case when n <= 6 then 'win' else 'loss' end, true)
  from generate_series(1, 10) n;
-- The same pairing seen from the control player's side, a draw, a match without an opponent read, Bo3.
select tests.shared_row(:'b', 100, 'standard-azorius-control', 'standard-mono-red', 'win', false);
select tests.shared_row(:'b', 101, 'standard-mono-red', 'standard-azorius-control', 'draw');
select tests.shared_row(:'b', 102, 'standard-mono-red', null, 'win');
-- Games whose contents are not what the app writes must not stop a rebuild.
update public.shared_matches set games = '[{"onPlay": "maybe"}, 7]' where client_hash = tests.pair_hash(:'b', 'm10');

select is(public.rebuild_matchup_rollup(), 1, 'one pairing in the roll-up');
select results_eq(
  $$ select format, best_of::integer, a_archetype, b_archetype, games, a_wins, contributors from public.matchup_rollup $$,
  $$ values ('standard'::text, 1, 'standard-azorius-control'::text, 'standard-mono-red'::text, 31, 13, 2) $$,
  'stored once, from the smaller slug''s side: 31 decided games, the control side won 12 + 1'
);
select results_eq(
  $$ select a_on_play_games, a_on_play_wins from public.matchup_rollup $$,
  $$ values (10, 4) $$,
  'on the play is the control side''s: red was on the draw in 10 of A''s games, and lost 4 of them'
);

select tests.as_anon();
select isnt_empty($$ select * from public.matchup_rollup $$, 'anon reads the roll-up');
select throws_ok($$ insert into public.matchup_rollup values ('standard', 1, 'x', 'y', 1, 1, 1, 1, 1) $$, '42501', null, 'anon cannot write it');
select throws_ok($$ select public.rebuild_matchup_rollup() $$, '42501', null, 'anon cannot rebuild it');

select tests.as_user(:'a');
select isnt_empty($$ select * from public.matchup_rollup $$, 'a user reads the roll-up');
select throws_ok($$ update public.matchup_rollup set games = 1000 $$, '42501', null, 'a user cannot change it');
select throws_ok($$ delete from public.matchup_rollup $$, '42501', null, 'a user cannot delete it');
select throws_ok($$ select public.rebuild_matchup_rollup() $$, '42501', null, 'a user cannot rebuild it');

select tests.as_admin();
delete from public.shared_matches;
select is(public.rebuild_matchup_rollup(), 0, 'a rebuild after everything was unshared leaves nothing');

select * from finish();
rollback;

-- Friend codes and friendships: nobody reads the tables; the functions act for the caller alone, and
-- a wrong code counts against the one who guessed it.
begin;
select plan(24);

select tests.new_user('a@example.test') as a \gset
select tests.new_user('b@example.test') as b \gset
select tests.new_user('c@example.test') as c \gset
update public.profiles set handle = 'bee', display_name = 'Bee', cloud_enabled = true where id = :'b';
select tests.shared_row(:'b', n, 'standard-mono-red', 'standard-azorius-control', case when n <= 3 then 'win' else 'loss' end)
  from generate_series(1, 5) n;
select tests.shared_row(:'c', 1, 'standard-mono-red', 'standard-azorius-control', 'win');

select tests.as_user(:'b');
select public.my_friend_code(false) as b_code \gset
select matches(:'b_code'::text, '^[A-HJKMNP-Z2-9]{8}$', 'a friend code is 8 characters of the code alphabet');
select is(public.my_friend_code(false), :'b_code'::text, 'the code stays the same until it is renewed');
select public.my_friend_code(true) as b_new \gset
select isnt(:'b_new'::text, :'b_code'::text, 'renewing gives a new code');
select throws_ok($$ select * from public.friend_codes $$, '42501', null, 'nobody reads the codes');

select tests.as_user(:'a');
select is(public.add_friend_by_code(:'b_code') ->> 'message', 'no such code', 'the old code no longer works');
select is(current_setting('response.status', true), '400', 'and answers 400');
select is(public.add_friend_by_code('a'), jsonb_build_object('code', 'P0001', 'message', 'no such code', 'details', null, 'hint', null),
          'a short code finds no one');
select is(public.add_friend_by_code(repeat('Z', 10240)) ->> 'message', 'no such code', 'a 10 KB code finds no one');
select public.my_friend_code(false) as a_code \gset
select matches(public.add_friend_by_code(:'a_code') ->> 'message', 'your own code', 'adding oneself names "your own code"');
select is(public.add_friend_by_code(lower(substr(:'b_new', 1, 4)) || '-' || lower(substr(:'b_new', 5))), null,
          'a code typed in lower case with a hyphen adds the friend');
select is(public.add_friend_by_code(:'b_new'), null, 'adding again changes nothing');

select results_eq($$ select user_id, is_me, matches, wins, losses from public.friend_lines(null) order by is_me desc $$,
                  format($$ values (%L::uuid, true, 0, 0, 0), (%L::uuid, false, 5, 3, 2) $$, :'a', :'b'),
                  'A sees their own line and their friend''s shared record, and no one else');
select is((select handle from public.friend_lines(null) where not is_me), 'bee', 'a friend''s line has their handle');
select is((select ranks from public.friend_lines(null) where not is_me), array['Gold 2'], 'and the ranks they shared');
select is_empty($$ select * from public.friend_lines(91) where matches > 0 $$, 'another season shows no matches');
select throws_ok($$ select * from public.friendships $$, '42501', null, 'nobody reads the friendships');

select tests.as_user(:'b');
select is((select count(*)::integer from public.friend_lines(null) where user_id = :'a'), 1, 'befriending went both ways');
select is(public.remove_friend(:'a'), true, 'B removes A');
select is(public.remove_friend(:'a'), false, 'removing again removes nothing');

select tests.as_user(:'a');
select is((select count(*)::integer from public.friend_lines(null)), 1, 'removing went both ways');

-- Ten failed tries in an hour, then even a right code waits.
select tests.as_user(:'c');
select public.add_friend_by_code('WRONG' || n) from generate_series(1, 8) n;
select tests.as_user(:'a');
select is(public.add_friend_by_code(:'b_new'), null, 'A, with three wrong tries, still adds');
select tests.as_user(:'c');
select public.add_friend_by_code('WRONG' || n) from generate_series(9, 10) n;
select matches(public.add_friend_by_code(:'b_new') ->> 'message', 'too many tries', 'after ten wrong tries the right code waits');
select is(current_setting('response.status', true), '429', 'with status 429');

select tests.as_anon();
select throws_ok(format($$ select public.add_friend_by_code(%L) $$, :'b_new'), '42501', null, 'anon cannot add friends');

select * from finish();
rollback;

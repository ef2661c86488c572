-- Profiles: made with the user; each user reads and sets their own row only.
begin;
select plan(16);

select tests.new_user('a@example.test') as a \gset
select tests.new_user('b@example.test') as b \gset

select is((select count(*)::integer from public.profiles where id in (:'a', :'b')), 2, 'a profile comes with every new user');
select is((select cloud_enabled from public.profiles where id = :'a'), false, 'sharing starts off');
update public.profiles set handle = 'bee', display_name = 'Bee' where id = :'b';

select tests.as_user(:'a');
select results_eq($$ select id from public.profiles $$, array[:'a'::uuid], 'A reads their own profile and no other');

select lives_ok($$ update public.profiles set cloud_enabled = true, profile_public = true, display_name = 'Ayla' $$, 'A sets their switches and name');
select is((select display_name from public.profiles where id = :'a'), 'Ayla', 'the name is stored');

select throws_ok($$ update public.profiles set handle = 'ayla' where id = auth.uid() $$, '42501', 'permission denied for table profiles',
                 'the handle cannot be written directly');
select throws_ok($$ update public.profiles set id = gen_random_uuid() $$, '42501', null, 'the id cannot be changed');
select throws_ok(format($$ insert into public.profiles (id) values (%L) $$, gen_random_uuid()), '42501', null, 'profiles are not inserted by users');
select throws_ok($$ delete from public.profiles $$, '42501', null, 'profiles are not deleted by users');

select is_empty(format($$ update public.profiles set display_name = 'Mallory' where id = %L returning id $$, :'b'), 'A cannot change B''s profile');
select throws_ok($$ update public.profiles set display_name = repeat('x', 41) $$, '23514', null, 'a display name of 41 characters is refused');
select throws_ok($$ update public.profiles set display_name = 'a<b>' $$, '23514', null, 'angle brackets are refused');
select throws_ok(format($$ update public.profiles set display_name = %L $$, 'tab' || chr(9) || 'name'), '23514', null, 'control characters are refused');
select lives_ok($$ update public.profiles set display_name = null $$, 'a blank name is stored as none');

select tests.as_anon();
select throws_ok($$ select * from public.profiles $$, '42501', null, 'anon reads no profile');

select tests.as_admin();
select results_eq(format($$ select handle, display_name from public.profiles where id = %L $$, :'b'), $$ values ('bee'::text, 'Bee'::text) $$,
                  'B''s profile is as it was');

select * from finish();
rollback;

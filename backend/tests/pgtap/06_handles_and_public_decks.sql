-- Handles and public decks: changed only through their functions, for the caller's own profile and decks.
begin;
select plan(19);

select tests.new_user('a@example.test') as a \gset
select tests.new_user('b@example.test') as b \gset
update public.profiles set cloud_enabled = true where id in (:'a', :'b');

select tests.as_user(:'a');
select is(public.claim_handle('  Ayla_R  '), 'ayla_r', 'a handle is claimed trimmed and in lower case');
select is((select handle from public.profiles), 'ayla_r', 'and stored on the profile');

select throws_ok($$ select public.claim_handle('ab') $$, '22023', 'Too short — 3 characters minimum.', 'too short');
select throws_ok($$ select public.claim_handle('-abc') $$, '22023',
                 'Use letters, numbers, hyphens or underscores, starting and ending with a letter or number.', 'a hyphen first');
select throws_ok($$ select public.claim_handle('Admin') $$, '22023', 'That name is reserved. Try another.', 'reserved');
select throws_ok($$ select public.claim_handle('mlg') $$, '22023', 'That name is reserved. Try another.', 'mlg is reserved');
select throws_ok($$ select public.claim_handle('аdmin') $$, '22023', null, 'a look-alike in another script is refused');
select throws_ok($$ select public.claim_handle(repeat('a', 10240)) $$, '22023', 'Too long — 24 characters maximum.', 'a 10 KB handle is refused');

select tests.as_user(:'b');
select throws_ok($$ select public.claim_handle('AYLA_R') $$, '23505', 'duplicate key value violates unique constraint "profiles_handle_key"',
                 'a handle someone holds is taken ("unique", "duplicate")');

-- Decks.
insert into public.decks (user_id, deck_hash, name, format, main) values (:'b', 'bbbbbbbbbbbbbbbb', 'Mono Red', 'standard', '{1}');
select tests.as_user(:'a');
insert into public.decks (user_id, deck_hash, name, format, main)
  values (:'a', '1111111111111111', 'Azorius Control', 'standard', '{1,2}'),
         (:'a', '2222222222222222', 'Azorius Control', 'standard', '{3}');
select throws_ok($$ select public.set_deck_public('1111111111111111', true, 'Deck
4 Island') $$, '42501', 'profile is not public', 'publishing needs the public profile page');
update public.profiles set profile_public = true;
select is(public.set_deck_public('1111111111111111', true, 'Deck
4 Island'), true, 'a deck is published');
select results_eq($$ select is_public, public_slug, public_list from public.decks where deck_hash = '1111111111111111' $$,
                  $$ values (true, 'azorius-control'::text, 'Deck
4 Island'::text) $$, 'with a slug from its name and the list');
select matches((select public_id from public.decks where deck_hash = '1111111111111111'), '^[a-z0-9]{10}$', 'and a public id');
select is(public.set_deck_public('2222222222222222', true, null), true, 'a second deck of the same name');
select is((select public_slug from public.decks where deck_hash = '2222222222222222'), 'azorius-control-2', 'gets a slug of its own');
select is(public.set_deck_public('bbbbbbbbbbbbbbbb', true, 'x'), false, 'A cannot publish B''s deck (not found for A)');
select throws_ok($$ select public.set_deck_public('1111111111111111', true, repeat('x', 20001)) $$, '22023', null, 'a huge list is refused');
select is(public.set_deck_public('1111111111111111', false, null), true, 'taking a deck down');
select results_eq($$ select is_public, public_list from public.decks where deck_hash = '1111111111111111' $$,
                  $$ values (false, null::text) $$, 'takes its list off');

select * from finish();
rollback;

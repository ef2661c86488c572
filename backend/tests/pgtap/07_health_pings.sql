-- Health reports: one row per installation id and day, written through the function, read by nobody.
begin;
select plan(7);

select tests.as_anon();
select lives_ok($$ select public.record_health_ping('0f8e2b1c-3d4a-4b6c-8d9e-0a1b2c3d4e5f', '3.9.9', '1', 'linux', true, null, 0, 3) $$,
                'the publishable key sends a report');
select lives_ok($$ select public.record_health_ping('0f8e2b1c-3d4a-4b6c-8d9e-0a1b2c3d4e5f', '3.9.9', '1', 'linux', true, true, 2, 4) $$,
                'and again the same day');
select throws_ok($$ select * from public.health_pings $$, '42501', null, 'nobody reads the reports');
select throws_ok($$ insert into public.health_pings (install_id, app_version, parser_version, os, log_found, parse_errors, matches_last_24h)
                    values ('0f8e2b1c-3d4a-4b6c-8d9e-0a1b2c3d4e5f', '1', '1', 'linux', true, 0, 0) $$, '42501', null,
                 'nor writes them directly');
select throws_ok($$ select public.record_health_ping('not-an-id', '3.9.9', '1', 'linux', true, null, 0, 3) $$, '23514', null,
                 'an id that is not a version-4 UUID is refused');
select throws_ok($$ select public.record_health_ping('0f8e2b1c-3d4a-4b6c-8d9e-0a1b2c3d4e5f', '3.9.9', '1', 'plan9', true, null, 0, 3) $$,
                 '23514', null, 'an unknown system is refused');

select tests.as_admin();
select results_eq($$ select count(*)::integer, max(matches_last_24h), bool_and(detailed_logs) from public.health_pings $$,
                  $$ values (1, 4, true) $$, 'one row for the id and day, with the latest report');

select * from finish();
rollback;

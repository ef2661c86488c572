-- The opt-in daily health report: one row per installation id and day (UTC), nobody's to read here.
-- Written only by `record_health_ping`, which the functions endpoint calls with the publishable key.

create table public.health_pings (
  install_id text not null check (install_id ~ '^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$'),
  day date not null default (now() at time zone 'utc')::date,
  app_version text not null check (app_version ~ '^[0-9A-Za-z][0-9A-Za-z.+-]{0,31}$'),
  parser_version text not null check (parser_version ~ '^[0-9A-Za-z][0-9A-Za-z.+-]{0,15}$'),
  os text not null check (os in ('windows', 'macos', 'linux', 'unknown')),
  log_found boolean not null,
  detailed_logs boolean,
  parse_errors integer not null check (parse_errors >= 0),
  matches_last_24h integer not null check (matches_last_24h between 0 and 100000),
  received_at timestamptz not null default now(),
  primary key (install_id, day)
);

alter table public.health_pings enable row level security;
revoke all on table public.health_pings from anon, authenticated, public;

create or replace function public.record_health_ping(
  install_id text,
  app_version text,
  parser_version text,
  os text,
  log_found boolean,
  detailed_logs boolean,
  parse_errors integer,
  matches_last_24h integer
) returns void
language plpgsql
security definer
set search_path = ''
as $$
begin
  insert into public.health_pings as h
    (install_id, app_version, parser_version, os, log_found, detailed_logs, parse_errors, matches_last_24h)
  values
    (install_id, app_version, parser_version, os, log_found, detailed_logs, parse_errors, matches_last_24h)
  on conflict on constraint health_pings_pkey do update
    set app_version = excluded.app_version,
        parser_version = excluded.parser_version,
        os = excluded.os,
        log_found = excluded.log_found,
        detailed_logs = excluded.detailed_logs,
        parse_errors = excluded.parse_errors,
        matches_last_24h = excluded.matches_last_24h,
        received_at = now();
end
$$;

revoke all on function public.record_health_ping(text, text, text, text, boolean, boolean, integer, integer) from public;
grant execute on function public.record_health_ping(text, text, text, text, boolean, boolean, integer, integer)
  to anon, authenticated;

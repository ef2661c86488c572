-- Profiles: one row per user, made when the user is. The owner reads it and sets the sharing switch,
-- the public-page switch and the display name; the handle changes only through `claim_handle`.

create schema if not exists private;
revoke all on schema private from public;

-- Handles nobody may claim: they would pass for the product's own pages or staff.
create or replace function private.reserved_handles() returns text[]
language sql immutable
set search_path = ''
as $$
  select array['admin', 'root', 'api', 'www', 'app', 'support', 'help', 'about', 'settings', 'login',
               'signin', 'signup', 'account', 'marrowlight', 'mlg', 'official', 'staff', 'mod',
               'moderator', 'system', 'null', 'undefined', 'u']
$$;

-- Lower-case ASCII only, so a look-alike of another handle in another script can never be claimed.
create or replace function private.handle_problem(candidate text) returns text
language sql immutable
set search_path = ''
as $$
  select case
    when candidate is null or candidate = '' then 'Pick a name for your profile link.'
    when char_length(candidate) < 3 then 'Too short — 3 characters minimum.'
    when char_length(candidate) > 24 then 'Too long — 24 characters maximum.'
    when candidate !~ '^[a-z0-9][a-z0-9_-]{1,22}[a-z0-9]$'
      then 'Use letters, numbers, hyphens or underscores, starting and ending with a letter or number.'
    when candidate = any (private.reserved_handles()) then 'That name is reserved. Try another.'
  end
$$;

create or replace function private.display_name_problem(candidate text) returns text
language sql immutable
set search_path = ''
as $$
  select case
    when candidate is null then null
    when btrim(candidate) = '' or btrim(candidate) <> candidate then 'Blank or padded names are stored as none.'
    when char_length(candidate) > 40 then 'Keep it under 40 characters.'
    when candidate ~ '[\x01-\x1f<>]' then 'No angle brackets or control characters.'
  end
$$;

create table public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  cloud_enabled boolean not null default false,
  handle text unique constraint profiles_handle_check check (handle is null or private.handle_problem(handle) is null),
  profile_public boolean not null default false,
  display_name text constraint profiles_display_name_check check (private.display_name_problem(display_name) is null),
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

alter table public.profiles enable row level security;
revoke all on table public.profiles from anon, authenticated, public;
grant select on table public.profiles to authenticated;
grant update (cloud_enabled, profile_public, display_name) on table public.profiles to authenticated;

create policy profiles_owner_reads on public.profiles
  for select to authenticated
  using (id = (select auth.uid()));
create policy profiles_owner_updates on public.profiles
  for update to authenticated
  using (id = (select auth.uid()))
  with check (id = (select auth.uid()));

create or replace function private.touch_updated_at() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  new.updated_at := now();
  return new;
end
$$;

create trigger profiles_touch before update on public.profiles
  for each row execute function private.touch_updated_at();

-- Every new user gets a profile with sharing off and no handle.
create or replace function private.create_profile() returns trigger
language plpgsql
security definer
set search_path = ''
as $$
begin
  insert into public.profiles (id) values (new.id) on conflict (id) do nothing;
  return new;
end
$$;
revoke all on function private.create_profile() from public;

create trigger on_auth_user_created after insert on auth.users
  for each row execute function private.create_profile();

-- Whether the signed-in user's sharing is on, holding the profile row in share mode until the end of
-- the transaction: switching sharing off (an update of that row) then waits for every write that saw
-- it on, and a write that comes after the switch sees it off.
create or replace function private.sharing_on() returns boolean
language plpgsql
volatile
security definer
set search_path = ''
as $$
declare
  enabled boolean;
begin
  select p.cloud_enabled into enabled
    from public.profiles p
   where p.id = auth.uid()
     for share;
  return coalesce(enabled, false);
end
$$;
revoke all on function private.sharing_on() from public;
grant usage on schema private to authenticated;
grant execute on function private.sharing_on() to authenticated;

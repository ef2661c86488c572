-- Friend codes, friendships, handles and public decks. The tables are nobody's to read or write; the
-- functions below act for the signed-in user only.
--
-- A function that fails in a way the user should see answers the message the app matches (and a 4xx
-- status through `response.status`) instead of raising, where what it recorded must outlive the answer:
-- a failed friend-code try has to count even though the try failed.

create table public.friend_codes (
  user_id uuid primary key references auth.users (id) on delete cascade,
  code text not null unique check (code ~ '^[A-HJKMNP-Z2-9]{8}$'),
  created_at timestamptz not null default now()
);

create table public.friendships (
  user_id uuid not null references auth.users (id) on delete cascade,
  friend_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (user_id, friend_id),
  check (user_id <> friend_id)
);
create index friendships_friend_idx on public.friendships (friend_id);

-- Failed friend-code tries, for the limit on guessing.
create table public.friend_code_attempts (
  id bigserial primary key,
  user_id uuid not null references auth.users (id) on delete cascade,
  tried_at timestamptz not null default now()
);
create index friend_code_attempts_user_idx on public.friend_code_attempts (user_id, tried_at);

alter table public.friend_codes enable row level security;
alter table public.friendships enable row level security;
alter table public.friend_code_attempts enable row level security;
revoke all on table public.friend_codes, public.friendships, public.friend_code_attempts from anon, authenticated, public;
revoke all on sequence public.friend_code_attempts_id_seq from anon, authenticated, public;

-- How many failed tries an hour a user gets, and how many friends one may have.
create or replace function private.friend_code_tries_per_hour() returns integer
language sql immutable set search_path = '' as $$ select 10 $$;
create or replace function private.most_friends() returns integer
language sql immutable set search_path = '' as $$ select 500 $$;

-- The signed-in user, or an error that names what is missing.
create or replace function private.require_user() returns uuid
language plpgsql stable
set search_path = ''
as $$
declare
  uid uuid := auth.uid();
begin
  if uid is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  return uid;
end
$$;

-- `n` characters of `alphabet`, drawn from the server's strong random source.
create or replace function private.random_text(alphabet text, n integer) returns text
language plpgsql volatile
set search_path = ''
as $$
declare
  pool bytea := '';
  result text := '';
  size integer := char_length(alphabet);
  b integer;
  i integer := 0;
begin
  while char_length(result) < n loop
    if i >= length(pool) then
      -- The fully random bytes of a version-4 UUID (its version and variant bytes left out).
      pool := substring(uuid_send(gen_random_uuid()) from 1 for 6) || substring(uuid_send(gen_random_uuid()) from 10 for 7);
      i := 0;
    end if;
    b := get_byte(pool, i);
    i := i + 1;
    -- Bytes past the largest multiple of the alphabet's size are dropped, so every character is equally likely.
    if b < 256 - (256 % size) then
      result := result || substr(alphabet, b % size + 1, 1);
    end if;
  end loop;
  return result;
end
$$;

-- An answer of a user-facing failure: the error body the app reads, with the HTTP status to send.
create or replace function private.refusal(status integer, message text) returns jsonb
language plpgsql volatile
set search_path = ''
as $$
begin
  perform set_config('response.status', status::text, true);
  return jsonb_build_object('code', 'P0001', 'message', message, 'details', null, 'hint', null);
end
$$;

create or replace function public.my_friend_code(regenerate boolean default false) returns text
language plpgsql
security definer
set search_path = ''
as $$
declare
  uid uuid := private.require_user();
  current_code text;
begin
  if not coalesce(regenerate, false) then
    select c.code into current_code from public.friend_codes c where c.user_id = uid;
    if found then
      return current_code;
    end if;
  end if;
  loop
    current_code := private.random_text('ABCDEFGHJKMNPQRSTUVWXYZ23456789', 8);
    begin
      insert into public.friend_codes (user_id, code) values (uid, current_code)
        on conflict (user_id) do update set code = excluded.code, created_at = now();
      return current_code;
    exception when unique_violation then
      -- Someone else holds that code: draw again.
    end;
  end loop;
end
$$;

create or replace function public.add_friend_by_code(code text) returns jsonb
language plpgsql
security definer
set search_path = ''
as $$
declare
  uid uuid := private.require_user();
  wanted text;
  other uuid;
  failures integer;
begin
  select count(*) into failures
    from public.friend_code_attempts a
   where a.user_id = uid and a.tried_at > now() - interval '1 hour';
  if failures >= private.friend_code_tries_per_hour() then
    return private.refusal(429, 'too many tries — wait an hour and try again');
  end if;
  wanted := left(upper(regexp_replace(left(coalesce(code, ''), 64), '[^A-Za-z0-9]', '', 'g')), 8);
  select c.user_id into other from public.friend_codes c where c.code = wanted;
  if not found then
    insert into public.friend_code_attempts (user_id) values (uid);
    return private.refusal(400, 'no such code');
  end if;
  if other = uid then
    return private.refusal(400, 'that is your own code');
  end if;
  if (select count(*) from public.friendships f where f.user_id = uid) >= private.most_friends() then
    return private.refusal(400, 'too many friends');
  end if;
  insert into public.friendships (user_id, friend_id) values (uid, other), (other, uid)
    on conflict do nothing;
  return null;
end
$$;

create or replace function public.remove_friend(friend uuid) returns boolean
language plpgsql
security definer
set search_path = ''
as $$
declare
  uid uuid := private.require_user();
  removed integer;
begin
  delete from public.friendships f
   where (f.user_id = uid and f.friend_id = friend) or (f.user_id = friend and f.friend_id = uid);
  get diagnostics removed = row_count;
  return removed > 0;
end
$$;

-- The user's own line and one per friend: what each chose to share, over one season or all time.
create or replace function public.friend_lines(season integer default null)
returns table (
  user_id uuid,
  display_name text,
  handle text,
  is_me boolean,
  matches integer,
  wins integer,
  losses integer,
  ranks text[],
  last_match timestamptz
)
language plpgsql
stable
security definer
set search_path = ''
as $$
declare
  uid uuid := private.require_user();
begin
  return query
  with people as (
    select uid as person, true as me
    union all
    select f.friend_id, false from public.friendships f where f.user_id = uid
  )
  select p.person,
         pr.display_name,
         pr.handle,
         p.me,
         count(s.client_hash)::integer,
         (count(s.client_hash) filter (where s.result = 'win'))::integer,
         (count(s.client_hash) filter (where s.result = 'loss'))::integer,
         coalesce((array_agg(distinct s.rank) filter (where s.rank is not null))[1:64], '{}'),
         max(s.ended_at)
    from people p
    left join public.profiles pr on pr.id = p.person
    left join public.shared_matches s
      on s.user_id = p.person and (season is null or s.season_ordinal = season)
   group by p.person, pr.display_name, pr.handle, p.me
   order by p.me desc, p.person;
end
$$;

create or replace function public.claim_handle(new_handle text) returns text
language plpgsql
security definer
set search_path = ''
as $$
declare
  uid uuid := private.require_user();
  wanted text := lower(btrim(left(coalesce(new_handle, ''), 64)));
  problem text := private.handle_problem(wanted);
begin
  if problem is not null then
    raise exception '%', problem using errcode = '22023';
  end if;
  -- A handle someone else holds fails on the unique constraint ("duplicate key … unique constraint").
  update public.profiles set handle = wanted where id = uid;
  return wanted;
end
$$;

-- A slug for a deck's public link from its name, unique among the user's decks.
create or replace function private.deck_slug(owner uuid, deck text, deck_name text) returns text
language plpgsql
stable
set search_path = ''
as $$
declare
  base text := left(btrim(regexp_replace(lower(coalesce(deck_name, '')), '[^a-z0-9]+', '-', 'g'), '-'), 60);
  candidate text;
  n integer := 1;
begin
  if base = '' then
    base := 'deck';
  end if;
  base := btrim(base, '-');
  candidate := base;
  while exists (select 1 from public.decks d
                 where d.user_id = owner and d.public_slug = candidate and d.deck_hash <> deck) loop
    n := n + 1;
    candidate := base || '-' || n;
  end loop;
  return candidate;
end
$$;

create or replace function public.set_deck_public(deck_hash_in text, make_public boolean, list_in text default null)
returns boolean
language plpgsql
security definer
set search_path = ''
as $$
declare
  uid uuid := private.require_user();
  deck public.decks%rowtype;
  id_text text;
begin
  if coalesce(make_public, false) then
    if not exists (select 1 from public.profiles p where p.id = uid and p.profile_public) then
      raise exception 'profile is not public' using errcode = '42501';
    end if;
    if list_in is not null and (char_length(list_in) > 20000 or list_in ~ '[\x01-\x08\x0b\x0c\x0e-\x1f]') then
      raise exception 'decklist is too long or holds control characters' using errcode = '22023';
    end if;
  end if;
  select * into deck from public.decks d where d.user_id = uid and d.deck_hash = deck_hash_in for update;
  if not found then
    return false;
  end if;
  if not coalesce(make_public, false) then
    update public.decks d set is_public = false, public_list = null
     where d.user_id = uid and d.deck_hash = deck_hash_in;
    return true;
  end if;
  id_text := deck.public_id;
  while id_text is null loop
    id_text := private.random_text('abcdefghijklmnopqrstuvwxyz0123456789', 10);
    if exists (select 1 from public.decks d where d.public_id = id_text) then
      id_text := null;
    end if;
  end loop;
  update public.decks d
     set is_public = true,
         public_slug = coalesce(deck.public_slug, private.deck_slug(uid, deck_hash_in, deck.name)),
         public_id = id_text,
         public_list = nullif(btrim(list_in), '')
   where d.user_id = uid and d.deck_hash = deck_hash_in;
  return true;
end
$$;

revoke all on function public.my_friend_code(boolean), public.add_friend_by_code(text), public.remove_friend(uuid),
  public.friend_lines(integer), public.claim_handle(text), public.set_deck_public(text, boolean, text)
  from public, anon;
grant execute on function public.my_friend_code(boolean), public.add_friend_by_code(text), public.remove_friend(uuid),
  public.friend_lines(integer), public.claim_handle(text), public.set_deck_public(text, boolean, text)
  to authenticated;
revoke all on function private.require_user(), private.random_text(text, integer), private.refusal(integer, text),
  private.deck_slug(uuid, text, text) from public;

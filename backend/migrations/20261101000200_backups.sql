-- The three things a user with sharing on keeps here: the private backup of their match history, the
-- anonymous shared rows that feed the community numbers, and their own decklists. Each user reaches
-- only their own rows; writes pass only while their sharing is on; deleting is always allowed.

-- Card ids are the game's unsigned 32-bit ids.
create or replace function private.card_ids_ok(ids bigint[], most integer) returns boolean
language sql immutable
set search_path = ''
as $$
  select ids is null
      or (cardinality(ids) <= most and 0 <= all (ids) and 4294967295 >= all (ids))
$$;

create or replace function private.json_list_ok(list jsonb, most integer) returns boolean
language sql immutable
set search_path = ''
as $$
  select jsonb_typeof(list) = 'array' and jsonb_array_length(list) <= most and octet_length(list::text) <= 4096
$$;

create table public.match_backup (
  user_id uuid not null references auth.users (id) on delete cascade,
  match_id text not null check (match_id ~ '^[0-9a-f]{64}$'),
  started_at timestamptz not null,
  ended_at timestamptz not null,
  event_id text not null default '' check (char_length(event_id) <= 200),
  best_of smallint not null check (best_of in (1, 3)),
  my_team_id integer not null default 0,
  games jsonb not null default '[]'::jsonb check (private.json_list_ok(games, 9)),
  result text not null check (result in ('win', 'loss', 'draw', 'unknown')),
  result_reason text check (char_length(result_reason) <= 100),
  deck_name text check (char_length(deck_name) <= 200),
  deck_id text check (char_length(deck_id) <= 100),
  deck_hash text check (char_length(deck_hash) <= 100),
  my_rank text check (char_length(my_rank) <= 64),
  season_ordinal integer,
  deck_main bigint[] check (private.card_ids_ok(deck_main, 300)),
  deck_side bigint[] check (private.card_ids_ok(deck_side, 300)),
  created_at timestamptz not null default now(),
  primary key (user_id, match_id)
);

create table public.shared_matches (
  user_id uuid not null references auth.users (id) on delete cascade,
  client_hash text not null check (client_hash ~ '^[0-9a-f]{64}$'),
  started_at timestamptz not null,
  ended_at timestamptz not null,
  format text not null check (format in ('standard', 'pioneer')),
  best_of smallint not null check (best_of in (1, 3)),
  ranked boolean not null default false,
  rank text check (char_length(rank) <= 64),
  season_ordinal integer,
  my_deck_hash text check (char_length(my_deck_hash) <= 100),
  my_archetype text not null check (my_archetype ~ '^(standard|pioneer)-[a-z0-9-]+$' and char_length(my_archetype) <= 80),
  opp_archetype text check (opp_archetype ~ '^(standard|pioneer)-[a-z0-9-]+$' and char_length(opp_archetype) <= 80),
  opp_confidence double precision check (opp_confidence between 0 and 1),
  result text not null check (result in ('win', 'loss', 'draw')),
  games jsonb not null default '[]'::jsonb check (private.json_list_ok(games, 9)),
  created_at timestamptz not null default now(),
  primary key (user_id, client_hash)
);

create table public.decks (
  user_id uuid not null references auth.users (id) on delete cascade,
  deck_hash text not null check (char_length(deck_hash) between 1 and 100),
  name text not null check (char_length(name) between 1 and 200),
  format text not null check (format in ('standard', 'pioneer', 'historic', 'alchemy', 'timeless', 'brawl')),
  main bigint[] not null check (cardinality(main) >= 1 and private.card_ids_ok(main, 300)),
  side bigint[] not null default '{}' check (private.card_ids_ok(side, 300)),
  played_at timestamptz,
  is_public boolean not null default false,
  public_slug text check (public_slug ~ '^[a-z0-9][a-z0-9-]{0,79}$'),
  public_id text unique check (public_id ~ '^[a-z0-9]{10}$'),
  public_list text check (char_length(public_list) <= 20000),
  updated_at timestamptz not null default now(),
  primary key (user_id, deck_hash),
  unique (user_id, public_slug)
);

create trigger decks_touch before update on public.decks
  for each row execute function private.touch_updated_at();

-- Index-only reads of a user's backup ids, newest-first reads of the backup and of the decks.
create index match_backup_user_ended_idx on public.match_backup (user_id, ended_at desc);
create index decks_user_played_idx on public.decks (user_id, played_at desc);

alter table public.match_backup enable row level security;
alter table public.shared_matches enable row level security;
alter table public.decks enable row level security;

revoke all on table public.match_backup, public.shared_matches, public.decks from anon, authenticated, public;
grant select, insert, update, delete on table public.match_backup, public.shared_matches to authenticated;
grant select, delete on table public.decks to authenticated;
-- The public columns of a deck change only through `set_deck_public`.
grant insert (user_id, deck_hash, name, format, main, side, played_at),
      update (user_id, deck_hash, name, format, main, side, played_at)
  on table public.decks to authenticated;

create policy match_backup_owner_reads on public.match_backup
  for select to authenticated using (user_id = (select auth.uid()));
create policy match_backup_owner_inserts on public.match_backup
  for insert to authenticated with check (user_id = (select auth.uid()) and private.sharing_on());
create policy match_backup_owner_updates on public.match_backup
  for update to authenticated
  using (user_id = (select auth.uid()) and private.sharing_on())
  with check (user_id = (select auth.uid()));
create policy match_backup_owner_deletes on public.match_backup
  for delete to authenticated using (user_id = (select auth.uid()));

create policy shared_matches_owner_reads on public.shared_matches
  for select to authenticated using (user_id = (select auth.uid()));
create policy shared_matches_owner_inserts on public.shared_matches
  for insert to authenticated with check (user_id = (select auth.uid()) and private.sharing_on());
create policy shared_matches_owner_updates on public.shared_matches
  for update to authenticated
  using (user_id = (select auth.uid()) and private.sharing_on())
  with check (user_id = (select auth.uid()));
create policy shared_matches_owner_deletes on public.shared_matches
  for delete to authenticated using (user_id = (select auth.uid()));

create policy decks_owner_reads on public.decks
  for select to authenticated using (user_id = (select auth.uid()));
create policy decks_owner_inserts on public.decks
  for insert to authenticated with check (user_id = (select auth.uid()) and private.sharing_on());
create policy decks_owner_updates on public.decks
  for update to authenticated
  using (user_id = (select auth.uid()) and private.sharing_on())
  with check (user_id = (select auth.uid()));
create policy decks_owner_deletes on public.decks
  for delete to authenticated using (user_id = (select auth.uid()));

-- Switching sharing off removes everything shared, in the same transaction as the switch: an upload
-- that saw sharing on has finished before (the profile row was held in share mode), and one that comes
-- after finds it off.
create or replace function private.forget_shared_data() returns trigger
language plpgsql
security definer
set search_path = ''
as $$
begin
  delete from public.shared_matches where user_id = new.id;
  delete from public.decks where user_id = new.id;
  delete from public.match_backup where user_id = new.id;
  return new;
end
$$;
revoke all on function private.forget_shared_data() from public;

create trigger profiles_sharing_off after update of cloud_enabled on public.profiles
  for each row
  when (old.cloud_enabled and not new.cloud_enabled)
  execute function private.forget_shared_data();

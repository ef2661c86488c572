-- The community numbers: per format, best-of and pair of archetypes, how the shared matches went. Anyone
-- may read them; only `rebuild_matchup_rollup` writes them, from the shared rows of every user.
--
-- Each pair is stored once, with `a_archetype` the smaller slug, seen from `a`'s side (a mirror match has
-- both sides equal). A row counts decided matches only: a draw says nothing about who is favoured.

create table public.matchup_rollup (
  format text not null,
  best_of smallint not null,
  a_archetype text not null,
  b_archetype text not null,
  games integer not null,
  a_wins integer not null,
  a_on_play_games integer not null,
  a_on_play_wins integer not null,
  contributors integer not null,
  rebuilt_at timestamptz not null default now(),
  primary key (format, best_of, a_archetype, b_archetype)
);

alter table public.matchup_rollup enable row level security;
revoke all on table public.matchup_rollup from anon, authenticated, public;
grant select on table public.matchup_rollup to anon, authenticated;
create policy matchup_rollup_anyone_reads on public.matchup_rollup
  for select to anon, authenticated using (true);

-- Replaces the whole roll-up in one transaction, so readers see the old numbers or the new ones. Run on
-- a schedule (the local gateway runs it itself; a hosted project schedules it with pg_cron).
create or replace function public.rebuild_matchup_rollup() returns integer
language plpgsql
security definer
set search_path = ''
as $$
declare
  written integer;
begin
  -- One rebuild at a time; a second caller waits and then rebuilds from the newer rows.
  perform pg_advisory_xact_lock(hashtext('public.rebuild_matchup_rollup'));
  delete from public.matchup_rollup;
  insert into public.matchup_rollup
    (format, best_of, a_archetype, b_archetype, games, a_wins, a_on_play_games, a_on_play_wins, contributors)
  select format, best_of, a, b,
         count(*)::integer,
         count(*) filter (where a_won)::integer,
         count(*) filter (where a_on_play)::integer,
         count(*) filter (where a_on_play and a_won)::integer,
         count(distinct user_id)::integer
    from (
      select s.format, s.best_of, s.user_id,
             least(s.my_archetype, s.opp_archetype) as a,
             greatest(s.my_archetype, s.opp_archetype) as b,
             case when s.my_archetype <= s.opp_archetype then s.result = 'win' else s.result = 'loss' end as a_won,
             -- Compared as JSON: a row's games are the client's, and nothing in them may stop a rebuild.
             case when s.my_archetype <= s.opp_archetype
                  then s.games -> 0 -> 'onPlay' = 'true'::jsonb
                  else s.games -> 0 -> 'onPlay' = 'false'::jsonb
             end is true as a_on_play
        from public.shared_matches s
       where s.opp_archetype is not null
         and s.result in ('win', 'loss')
    ) seen
   group by format, best_of, a, b;
  get diagnostics written = row_count;
  return written;
end
$$;
revoke all on function public.rebuild_matchup_rollup() from public, anon, authenticated;
grant execute on function public.rebuild_matchup_rollup() to service_role;

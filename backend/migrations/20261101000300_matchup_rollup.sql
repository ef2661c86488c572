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
--
-- The counts are made per user first and then summed, so contributors are counted without sorting
-- every row; the pass over the shared rows may use parallel workers, which an INSERT … SELECT may not.
create or replace function public.rebuild_matchup_rollup() returns integer
language plpgsql
security definer
set search_path = ''
set work_mem = '128MB'
as $$
declare
  written integer;
begin
  -- One rebuild at a time; a second caller waits and then rebuilds from the newer rows.
  perform pg_advisory_xact_lock(hashtext('public.rebuild_matchup_rollup'));
  create temporary table rollup_rebuild on commit drop as
  select format, best_of, a, b,
         sum(n)::integer as games, sum(a_won)::integer as a_wins,
         sum(a_on_play)::integer as a_on_play_games, sum(a_on_play_won)::integer as a_on_play_wins,
         count(*)::integer as contributors
    from (
      select format, best_of, user_id, a, b,
             count(*) as n,
             count(*) filter (where won) as a_won,
             count(*) filter (where on_play) as a_on_play,
             count(*) filter (where on_play and won) as a_on_play_won
        from (
          select s.format, s.best_of, s.user_id,
                 least(s.my_archetype, s.opp_archetype) as a,
                 greatest(s.my_archetype, s.opp_archetype) as b,
                 case when s.my_archetype <= s.opp_archetype then s.result = 'win' else s.result = 'loss' end as won,
                 -- Compared as JSON: a row's games are the client's, and nothing in them may stop a rebuild.
                 (case when s.my_archetype <= s.opp_archetype
                       then s.games -> 0 -> 'onPlay' = 'true'::jsonb
                       else s.games -> 0 -> 'onPlay' = 'false'::jsonb
                  end) is true as on_play
            from public.shared_matches s
           where s.opp_archetype is not null
             and s.result in ('win', 'loss')
        ) seen
       group by format, best_of, user_id, a, b
    ) per_user
   group by format, best_of, a, b;
  delete from public.matchup_rollup;
  insert into public.matchup_rollup
    (format, best_of, a_archetype, b_archetype, games, a_wins, a_on_play_games, a_on_play_wins, contributors)
  select format, best_of, a, b, games, a_wins, a_on_play_games, a_on_play_wins, contributors from pg_temp.rollup_rebuild;
  get diagnostics written = row_count;
  drop table pg_temp.rollup_rebuild;
  return written;
end
$$;
revoke all on function public.rebuild_matchup_rollup() from public, anon, authenticated;
grant execute on function public.rebuild_matchup_rollup() to service_role;

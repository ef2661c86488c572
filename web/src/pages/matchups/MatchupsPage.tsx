// The Matchups page: the player's record against each opponent archetype, beside the community's rate
// for the same pairing when the player's own deck is recognised.
import { useEffect, useMemo, useState } from "react";
import type { SlugContext } from "../../archetypes/matchSlugs";
import { fetchRollup } from "../../cloud/rollup";
import { metaListForName } from "../../decklists/metaList";
import { t, useLocale } from "../../i18n";
import { useAppStore } from "../../store";
import { detailedLogsKnownOn } from "../../tracker/health";
import { deckKey, gamesScore, verdict } from "../../tracker/records";
import { currentSeasonKey, relativeTime, seasonLabel } from "../../tracker/time";
import type { TrackedMatch } from "../../tracker/types";
import { OnboardingCard } from "../health/OnboardingCard";
import { useOpponentContext } from "../opponentContext";
import { MatchGuessMark, RowGuessMark, rowGuessTip } from "../GuessMark";
import { namedOpponent } from "../../archetypes/opponentNames";
import { OpponentRead } from "../stats/MatchHistory";
import { resultClass, resultWord } from "../stats/resultWords";
import { matchSeason, seasonKeysOf } from "../stats/statsModel";
import {
  combinedRows,
  communityLines,
  communityText,
  mainArchetype,
  matchOpponentSlug,
  matchupsCounts,
  personalRows,
  readRollupRows,
  rollupFormat,
  rowMatchesSearch,
  rowMatchesTag,
  verdictText,
  type CombinedRow,
  type RollupRow,
} from "./matchupsModel";
import { slugTitle } from "../../tracker/slug";
import "../stats/stats.css";
import "./matchups.css";

type Community = { key: string; state: "idle" | "loading" | "ready"; rows: RollupRow[] };

const TITLE = "Your record vs the field";

// Archetypes are read against today's ranked lists: without them no match can be named, whatever the
// log recorded, so the page says what is missing rather than asking for Detailed Logs.
export const NO_META_LISTS =
  "Today's meta feed isn't loaded — archetypes are read from its ranked lists, so none can be named yet. Your matches are kept; they are identified once the feed downloads.";
const NO_META_TIP = "Waiting for today's meta feed: archetypes are read from its ranked lists";
export const NOTHING_IDENTIFIED =
  "No archetypes identified yet for these matches. Play with Detailed Logs on — the more cards an opponent reveals, the better the read.";
// With Detailed Logs known to be on, asking for them again would send the player looking for a fault
// that is not there: what is still missing is cards from the opponents.
export const NOTHING_IDENTIFIED_LOGS_ON =
  "No archetypes identified yet for these matches. Detailed Logs are on — an archetype shows here once an opponent reveals enough cards to match one of today's ranked lists; the more they reveal, the better the read.";

const verdictOf = (pct: number | null) => (pct === null ? "even" : verdict(pct / 100));
const gamesWord = (n: number) => `${n} ${n === 1 ? "game" : "games"}`;

function deckOptions(matches: readonly TrackedMatch[]): { key: string; name: string }[] {
  const out = new Map<string, string>();
  for (const m of matches) {
    const key = deckKey(m);
    if (out.has(key) || typeof m.deckName !== "string" || m.deckName.trim() === "") continue;
    out.set(key, m.deckName);
  }
  return [...out].map(([key, name]) => ({ key, name }));
}

function DeltaTag({ row }: { row: CombinedRow }) {
  if (row.delta !== null) {
    const n = Math.round(row.delta);
    return (
      <span className={`matchup-tag${n < 0 ? " matchup-tag--faint" : ""}`} title="You vs community, in percentage points">
        {`${n >= 0 ? "+" : ""}${n} vs field`}
      </span>
    );
  }
  if (row.you && !row.community) return <span className="matchup-tag matchup-tag--faint" title="Community sample still thin or not yet available">you only</span>;
  if (!row.you && row.community) return <span className="matchup-tag matchup-tag--faint" title="Crowd has data; you have not played this yet">field only</span>;
  return null;
}

function Score({ row }: { row: CombinedRow }) {
  const you = row.you;
  if (!you || you.wins + you.losses === 0) return <span className="matchup-score">—</span>;
  return (
    <span className={`matchup-score favor-${verdictOf(you.winrate)}`} title={`Your record vs ${row.label}`}>
      {`${you.wins}W ${you.losses}L ${Math.round(you.winrate!)}%`}
    </span>
  );
}

function Bar({ label, text, pct }: { label: string; text: string; pct: number | null }) {
  return (
    <div className="matchup-bar">
      <span className="matchup-bar__label">{label}</span>
      <span className="matchup-bar__track">
        <span className={`matchup-bar__fill favor-${verdictOf(pct)}`} style={{ width: `${Math.max(4, pct ?? 0)}%` }} />
      </span>
      <span className="matchup-bar__text">{text}</span>
    </div>
  );
}

// The guess mark of a match whose opponent was named by a guess.
function guessOf(match: TrackedMatch, context: SlugContext) {
  const name = namedOpponent(match, context);
  return name?.guess ? <MatchGuessMark basis={name.basis} /> : null;
}

function Detail(props: {
  row: CombinedRow;
  matches: readonly TrackedMatch[];
  context: SlugContext;
  main: string | undefined;
  now: number;
  onClose(): void;
}) {
  const { row, context, main, now } = props;
  const meta = useAppStore((s) => s.meta);
  const mode = useAppStore((s) => s.mode);
  const openDeck = useAppStore((s) => s.openDeck);
  const openStatsDeck = useAppStore((s) => s.openStatsDeck);
  const [open, setOpen] = useState<string | null>(null);
  const rows = props.matches.filter((m) => matchOpponentSlug(m, context) === row.slug).sort((a, b) => b.endedAt - a.endedAt);
  const you = row.you;
  const metaDeck = metaListForName(row.label, meta, { mode });
  const verdictLine = verdictText(row);
  return (
    <section className="panel matchup-detail" data-slug={row.slug}>
      <h3 title={row.slug}>
        <bdi>{row.label}</bdi>
      </h3>
      <p className="muted small">
        {you ? `${you.games} identified ${you.games === 1 ? "match" : "matches"}` : "No personal games yet"}
        {row.yourSampleThin ? " · sample still thin for field comparison" : ""}
      </p>
      <Score row={row} />
      <Bar label="You" text={you ? `${you.wins}W-${you.losses}L` : "—"} pct={you?.winrate ?? null} />
      {row.community ? <Bar label="Community" text={`${communityText(row.community)} · ${Math.round(row.community.winrate)}%`} pct={row.community.winrate} /> : null}
      {verdictLine ? <p>{verdictLine}</p> : null}
      {!row.community ? (
        <p className="muted small">
          {main
            ? `No community sample for ${slugTitle(main)} in this matchup yet (needs 30+ shared games). Opt in to match sharing in Settings to help it fill in.`
            : "Filter to a single deck above to compare this against the field — a community winrate only means something deck-for-deck."}
        </p>
      ) : null}
      {metaDeck ? (
        <button type="button" className="btn btn--small" onClick={() => openDeck(metaDeck.deckId)}>
          {`Open meta: ${metaDeck.deck.name}${you ? ` · you ${you.wins}-${you.losses}` : ""}`}
        </button>
      ) : null}
      <h4>Matches</h4>
      {rows.length === 0 ? (
        <p className="muted">No matches in the current filter.</p>
      ) : (
        <ul className="matchup-matches">
          {rows.map((m) => (
            <li key={m.matchId} data-match={m.matchId}>
              <span className={`result-chip result-chip--${resultClass(m.result)}`}>{resultWord(m.result)}</span>{" "}
              <button type="button" className="link" title="Open in My Stats" onClick={() => openStatsDeck(deckKey(m))}>
                <bdi>{typeof m.deckName === "string" && m.deckName.trim() !== "" ? m.deckName : "Unknown deck"}</bdi>
              </button>
              {m.games.length > 1 ? ` ${gamesScore(m)}` : ""}
              {m.opponentName ? (
                <>
                  {" · vs "}
                  <bdi>{m.opponentName}</bdi>
                </>
              ) : null}
              {guessOf(m, context)}
              {` · ${relativeTime(m.endedAt, now)} `}
              <button type="button" className="btn btn--small" onClick={() => setOpen((o) => (o === m.matchId ? null : m.matchId))}>
                {open === m.matchId ? "Hide cards" : "Cards"}
              </button>
              {open === m.matchId ? <OpponentRead match={m} /> : null}
            </li>
          ))}
        </ul>
      )}
      <button type="button" className="btn btn--ghost btn--small" onClick={props.onClose}>
        Close
      </button>
    </section>
  );
}

export default function MatchupsPage() {
  useLocale();
  const matches = useAppStore((s) => s.trackerMatches);
  const logsOn = useAppStore((s) => detailedLogsKnownOn(s.trackerStatus));
  const meta = useAppStore((s) => s.meta);
  const mode = useAppStore((s) => s.mode);
  const focusTag = useAppStore((s) => s.matchupsFocusTag);
  const [season, setSeason] = useState<string | null>(null);
  const [deck, setDeck] = useState("");
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState<string | null>(null);
  const [community, setCommunity] = useState<Community>({ key: "", state: "idle", rows: [] });
  const [now] = useState(Date.now);

  useEffect(() => {
    void useAppStore.getState().refreshTracker();
  }, []);

  const seasons = useMemo(() => seasonKeysOf(matches), [matches]);
  const seasonFilter = season ?? (seasons.includes(currentSeasonKey(now)) ? currentSeasonKey(now) : "all");
  const bySeason = useMemo(() => (seasonFilter === "all" ? matches : matches.filter((m) => matchSeason(m) === seasonFilter)), [matches, seasonFilter]);
  const decks = useMemo(() => deckOptions(bySeason), [bySeason]);
  const filtered = useMemo(() => (deck === "" ? bySeason : bySeason.filter((m) => deckKey(m) === deck)), [bySeason, deck]);

  // The names of the cards the opponents showed, then everything is read again with them.
  const context = useOpponentContext(filtered);

  const personal = useMemo(() => personalRows(filtered, context), [filtered, context]);
  const counts = useMemo(() => matchupsCounts(filtered, personal), [filtered, personal]);
  const main = useMemo(() => mainArchetype(filtered, context), [filtered, context]);
  const bestOf: 1 | 3 = mode === "bo3" ? 3 : 1;
  const communityKey = main ? `${rollupFormat(main)}|${bestOf}|${main}` : "";

  useEffect(() => {
    if (!main) {
      setCommunity({ key: "", state: "idle", rows: [] });
      return;
    }
    const key = communityKey;
    setCommunity({ key, state: "loading", rows: [] });
    void fetchRollup(rollupFormat(main), bestOf)
      .catch(() => [])
      .then((raw) => {
        // An answer for a filter the page has left is not this filter's.
        setCommunity((c) => (c.key === key ? { key, state: "ready", rows: readRollupRows(raw) } : c));
      });
  }, [communityKey]);

  const lines = useMemo(() => (main && community.key === communityKey ? communityLines(community.rows, main).shown : []), [main, community, communityKey]);
  const combined = useMemo(() => combinedRows(personal, lines), [personal, lines]);
  const shown = combined.filter((r) => rowMatchesSearch(r, query));

  // A tag from My Stats or the deck detail: its row is selected and the tag put in the search (a row's
  // slug, as My Stats sends it, as the row's name).
  useEffect(() => {
    if (focusTag === null) return;
    const hit = combined.find((r) => rowMatchesTag(r, focusTag));
    if (hit) setSelected(hit.slug);
    setQuery(hit && hit.slug === focusTag ? hit.label : focusTag);
    useAppStore.getState().clearMatchupsFocus();
  }, [focusTag, combined]);

  if (matches.length === 0) {
    return (
      <section className="matchups-page stats-page">
        <p className="eyebrow">{t("matchups.eyebrow")}</p>
        <h2>{TITLE}</h2>
        <p className="muted">
          After you play with tracking on, every match is scored against the archetype the opponent was piloting — inferred from cards seen, no tagging required. When community data lands, you will see how your rates sit next to the field.
        </p>
        <OnboardingCard />
      </section>
    );
  }

  const title = main ? slugTitle(main) : "";
  const selectedRow = combined.find((r) => r.slug === selected) ?? null;
  let note: string;
  if (!main) note = "Community rates need to know which deck you are playing — a field winrate is only comparable deck-for-deck. Filter to a single recognised deck above and the field column fills in. Until then this is your own record, sorted by how much it hurts.";
  else if (community.state !== "ready" || community.key !== communityKey) note = `Loading community rates for ${title}…`;
  else if (lines.length > 0) note = `Field rates are for ${title} — the deck you are playing — against each archetype. Cells with fewer than 30 shared games are withheld rather than shown as a percentage.`;
  else note = `No community data for ${title} yet — it appears once enough players opt in to match sharing and a matchup passes 30 games. Your own record below is unaffected.`;
  const q1 = counts.uncovered;

  return (
    <section className="matchups-page stats-page">
      <header className="matchups-head">
        <div>
          <p className="eyebrow">{t("matchups.eyebrow")}</p>
          <h2>{TITLE}</h2>
          <p className="muted">Per-archetype win rates, built automatically from cards seen. Existing manual tags still override a guess. Biggest gaps sort first — that is the coaching end of the list.</p>
        </div>
        <div className="matchups-counts">
          <span>{`${counts.identified} of ${counts.total} ${counts.total === 1 ? "match" : "matches"} identified`}</span>
          {counts.guessed > 0 ? (
            <span className="muted small" title={rowGuessTip(counts.guessed, counts.identified)}>
              {`${counts.guessed} of them by guess`}
            </span>
          ) : null}
          {counts.unknown > 0 ? (
            <span className="muted small" title={context.candidates.length === 0 ? NO_META_TIP : "No cards seen, or confidence too low to count"}>
              {`${counts.unknown} still unknown`}
            </span>
          ) : null}
        </div>
      </header>
      <div className="matchups-filters">
        <select aria-label="Season" title="Season filter" value={seasonFilter} onChange={(e) => setSeason(e.target.value)}>
          <option value="all">All seasons</option>
          {seasons.map((k) => (
            <option key={k} value={k}>
              {seasonLabel(k, now)}
            </option>
          ))}
        </select>
        <select aria-label="Deck" title="Only matches where you piloted this deck" value={deck} onChange={(e) => setDeck(e.target.value)}>
          <option value="">All your decks</option>
          {decks.map((d) => (
            <option key={d.key} value={d.key}>
              {d.name}
            </option>
          ))}
        </select>
        <input type="search" aria-label="Filter archetypes" placeholder="Filter archetypes…" value={query} onChange={(e) => setQuery(e.target.value)} />
      </div>
      <p className="muted small matchups-note">{note}</p>
      {q1 > 0 ? (
        <p
          className="muted small matchups-uncovered"
          title="Matchup records are keyed to Standard and Pioneer archetypes. A Historic or Brawl game has no matching row, and counting it as Standard — which this page used to do — would quietly corrupt the record it sits in."
        >
          {q1 === 1
            ? `${q1} match in this filter is from a format Marrowlight doesn't cover — Historic, Alchemy, Timeless, Brawl or draft — so it isn't counted here. The decks are still kept in My Stats.`
            : `${q1} matches in this filter are from a format Marrowlight doesn't cover — Historic, Alchemy, Timeless, Brawl or draft — so they aren't counted here. The decks are still kept in My Stats.`}
        </p>
      ) : null}
      <section className="panel matchups-rows">
        <h3>By archetype</h3>
        {shown.length === 0 ? (
          <p className="muted">
            {filtered.length === 0
              ? "No matches in this filter."
              : context.candidates.length === 0
                ? NO_META_LISTS
                : logsOn
                  ? NOTHING_IDENTIFIED_LOGS_ON
                  : NOTHING_IDENTIFIED}
          </p>
        ) : (
          <ul className="matchup-list">
            {shown.map((row) => {
              const you = row.you;
              const tip = verdictText(row) ?? (you ? `${row.label}: ${you.wins}W-${you.losses}L` : `${row.label}: no personal games`);
              return (
                <li key={row.slug}>
                  <button
                    type="button"
                    className={`matchup-row${selected === row.slug ? " is-selected" : ""}`}
                    data-slug={row.slug}
                    title={tip}
                    aria-pressed={selected === row.slug}
                    onClick={() => setSelected((s) => (s === row.slug ? null : row.slug))}
                  >
                    <span className="matchup-row__name">
                      <span className="matchup-row__label">
                        <bdi>{row.label}</bdi>
                      </span>
                      {you ? <RowGuessMark guessed={you.guessed} games={you.games} /> : null}
                    </span>
                    <DeltaTag row={row} />
                    <span className="matchup-row__games">
                      {you ? gamesWord(you.games) : "not played"}
                      {row.community ? ` · field ${Math.round(row.community.winrate)}% (±${Math.round((row.community.high - row.community.low) / 2)})` : ""}
                    </span>
                    <Score row={row} />
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </section>
      {selectedRow ? <Detail row={selectedRow} matches={filtered} context={context} main={main} now={now} onClose={() => setSelected(null)} /> : null}
    </section>
  );
}

import { useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent, type RefObject } from "react";
import { copyText } from "../../decklists/clipboard";
import { useCopiedFlag } from "../../decklists/useCopiedFlag";
import type { OpponentName } from "../../archetypes/opponentNames";
import { useAppStore } from "../../store";
import { cardFacts } from "../../tracker/cardFacts";
import { detailedLogsKnownOn } from "../../tracker/health";
import { queueLabel } from "../../tracker/queue";
import { measured } from "../../tracker/pageTiming";
import { knownGamesScore } from "../../tracker/records";
import { localDateTime, relativeTime } from "../../tracker/time";
import type { TrackedMatch } from "../../tracker/types";
import { deckKey } from "../../tracker/records";
import { nextSort, type SortDirection } from "./deckSummaries";
import { guessTip, MatchGuessMark } from "../GuessMark";
import { resultClass, resultWord } from "./resultWords";
import { revealedCards, revealedHeading, revealedImportText } from "./opponentRead";
import { DEFAULT_MATCH_DIRECTION, matchSortSteps, sortMatches, type MatchSortKey } from "./statsModel";

export const FIRST_ROWS = 30;
export const MORE_ROWS = 50;
const COPIED_MS = 1800;
// A list opened this far is drawn only around the view: the rows in it, a screen's worth of rows on
// either side, and spacers of the others' height.
export const WINDOWED_FROM = 150;
const OVERSCAN_ROWS = 40;
const ROW_PX = 32;
// A list this long is sorted by text a slice at a time, between which the page answers; until the
// new order is ready the rows keep the one before.
export const SLICED_SORT_FROM = 5000;
const SORT_SLICE_MS = 8;

type MatchSort = { column: MatchSortKey; direction: SortDirection };

// The matches in the chosen order: at once for short lists and for the orders by time and result
// (numbers counted or packed), in slices for a long list's orders by text.
function useSortedMatches(matches: readonly TrackedMatch[], sort: MatchSort): { sorted: readonly TrackedMatch[]; pending: boolean } {
  const sliced = matches.length >= SLICED_SORT_FROM && (sort.column === "opponent" || sort.column === "deck");
  const atOnce = useMemo(
    () => (sliced ? null : measured("mlg:match-sort", () => sortMatches(matches, sort.column, sort.direction))),
    [matches, sort, sliced],
  );
  const [made, setMade] = useState<{ matches: readonly TrackedMatch[]; sort: MatchSort; sorted: TrackedMatch[] } | null>(null);
  useEffect(() => {
    if (!sliced) return;
    const steps = matchSortSteps(matches, sort.column, sort.direction);
    let timer: ReturnType<typeof setTimeout> | undefined;
    const slice = () => {
      const until = performance.now() + SORT_SLICE_MS;
      const r = measured("mlg:match-sort", () => {
        let step = steps.next();
        while (!step.done && performance.now() < until) step = steps.next();
        return step;
      });
      if (r.done) setMade({ matches, sort, sorted: r.value });
      else timer = setTimeout(slice, 0);
    };
    timer = setTimeout(slice, 0);
    return () => clearTimeout(timer);
  }, [matches, sort, sliced]);
  // What was drawn last stands in while a new order is made: the same order of the list before a new
  // match, or the list's own (newest first) for an order not drawn yet.
  const shown = useRef<{ sort: MatchSort; sorted: readonly TrackedMatch[] } | null>(null);
  let sorted: readonly TrackedMatch[];
  let pending = false;
  if (atOnce !== null) sorted = atOnce;
  else if (made && made.matches === matches && made.sort === sort) sorted = made.sorted;
  else {
    pending = true;
    sorted = shown.current && shown.current.sort === sort ? shown.current.sorted : matches;
  }
  shown.current = { sort, sorted };
  return { sorted, pending };
}

interface RowWindow {
  first: number;
  last: number;
  rowPx: number;
}

// The rows of a long list that are in view (or near it), read again on every scroll and resize.
function useRowWindow(count: number, body: RefObject<HTMLTableSectionElement | null>): RowWindow {
  const [win, setWin] = useState<RowWindow>({ first: 0, last: Math.min(count, WINDOWED_FROM), rowPx: ROW_PX });
  const windowed = count > WINDOWED_FROM;
  useLayoutEffect(() => {
    if (!windowed) return;
    let frame = 0;
    const measure = () => {
      frame = 0;
      const el = body.current;
      if (!el) return;
      const row = el.querySelector<HTMLElement>("tr.match-row");
      const rowPx = row && row.offsetHeight > 0 ? row.offsetHeight : ROW_PX;
      const top = el.getBoundingClientRect().top;
      const first = Math.max(0, Math.min(count, Math.floor(-top / rowPx) - OVERSCAN_ROWS));
      const last = Math.max(first, Math.min(count, Math.ceil((window.innerHeight - top) / rowPx) + OVERSCAN_ROWS));
      setWin((w) => (w.first === first && w.last === last && w.rowPx === rowPx ? w : { first, last, rowPx }));
    };
    const later = () => {
      if (frame === 0) frame = requestAnimationFrame(measure);
    };
    measure();
    window.addEventListener("scroll", later, { capture: true, passive: true });
    window.addEventListener("resize", later);
    return () => {
      window.removeEventListener("scroll", later, { capture: true });
      window.removeEventListener("resize", later);
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, [count, windowed, body]);
  return windowed ? { ...win, last: Math.min(win.last, count), first: Math.min(win.first, count) } : { first: 0, last: count, rowPx: ROW_PX };
}

function Spacer({ rows, rowPx }: { rows: number; rowPx: number }) {
  if (rows <= 0) return null;
  return (
    <tr className="match-history__spacer" aria-hidden="true">
      <td colSpan={5} style={{ height: rows * rowPx, padding: 0, border: 0 }} />
    </tr>
  );
}


function distinctSeen(m: TrackedMatch): number {
  return new Set(m.opponentSeen ?? []).size;
}

// Why a match shows no opponent cards. A match restored from the account never had them there; with
// Detailed Logs known to be on, advice to turn them on would send the player after a fault that is
// not there.
export function noCardsText(restored: boolean, logsOn: boolean): string {
  if (restored) return "No opponent cards for this match: it was restored from your account, which keeps no opponent's name or cards.";
  if (logsOn) {
    return "No opponent cards recorded for this match. Detailed Logs are on, so the cards an opponent plays or shows are recorded as they appear — this opponent showed none, or the match was played while they were off.";
  }
  return "No opponent cards recorded for this match. Arena writes the cards an opponent plays or shows to its log only with Detailed Logs on (Options → Account → Detailed Logs).";
}

// The closing line of a read: what was seen, and, as the Data & privacy card says, where the names and
// art of those cards come from.
export const REVEALED_SOURCE = " — not their full 75. Names and art come from Scryfall, asked by card number with nothing of the match.";

export function OpponentRead({ match }: { match: TrackedMatch }) {
  const seen = match.opponentSeen ?? [];
  const logsOn = useAppStore((s) => detailedLogsKnownOn(s.trackerStatus));
  // The merged list holds the restored records themselves, never copies of them.
  const restored = useAppStore((s) => s.restoredMatches.includes(match));
  const [, setWarmed] = useState(0);
  const [copied, markCopied] = useCopiedFlag(COPIED_MS);
  useEffect(() => {
    if (seen.length === 0) return;
    let alive = true;
    cardFacts()
      .warmCards([...new Set(seen)])
      .then(() => alive && setWarmed((n) => n + 1))
      .catch(() => {});
    return () => {
      alive = false;
    };
  }, [match.matchId]);
  if (seen.length === 0) return <p className="opponent-read muted">{noCardsText(restored, logsOn)}</p>;
  const facts = cardFacts();
  const rows = revealedCards(seen, (id) => facts.cachedCard(id));
  const copies = rows.reduce((n, r) => n + r.copies, 0);
  const copy = () => {
    void copyText(revealedImportText(rows)).then((ok) => ok && markCopied());
  };
  return (
    <div className="opponent-read">
      <p>
        <strong>{revealedHeading(rows, (id) => facts.settledCard(id))}</strong>{" "}
        <button type="button" className="btn btn--small" title="Copy the revealed cards as Arena import text, with how many of each" onClick={copy}>
          {copied ? "Copied ✓" : "Copy list"}
        </button>
      </p>
      <ul className="revealed">
        {rows.map((r) => (
          <li key={r.grpId} className={r.card ? "" : "unresolved"}>
            {r.card?.imageUrl ? <img src={r.card.imageUrl} alt="" loading="lazy" /> : null}
            <span className="text-clip">{r.card ? r.card.name : `Card #${r.grpId}`}</span>
            <span className="copies">{`×${r.copies}`}</span>
          </li>
        ))}
      </ul>
      <p className="muted small">
        {`Cards ${match.opponentName ?? "the opponent"} showed this match`}
        {copies > rows.length ? ", with how many of each" : ""}
        {REVEALED_SOURCE}
      </p>
    </div>
  );
}

const INTERACTIVE = "button, a, input, textarea, select";

// A match's opponent: the player's name, then the archetype they were read as, marked when a guess. A
// name Matchups counts opens its record there.
function OpponentCell({ name, opponent, onOpen }: { name: string; opponent: OpponentName | null; onOpen(slug: string): void }) {
  const why = opponent?.guess ? ` · ${guessTip(opponent.basis)}` : "";
  const words = (
    <>
      <span className="match-opponent__name">
        vs <bdi>{name}</bdi>
        {opponent ? ` · ${opponent.archetype}` : ""}
      </span>
      {opponent?.guess ? <MatchGuessMark basis={opponent.basis} /> : null}
    </>
  );
  const slug = opponent?.slug;
  if (opponent && slug) {
    return (
      // The slug, not the name: Matchups can hold a Standard and a Pioneer row of one name.
      <button type="button" className="link match-opponent" title={`Your record vs ${opponent.archetype}${why}`} onClick={() => onOpen(slug)}>
        {words}
      </button>
    );
  }
  // No name, or one in a format Matchups does not count: the words alone, with no record to open.
  return (
    <span className="match-opponent" title={opponent ? `vs ${name} · ${opponent.archetype}${why}` : `vs ${name}`}>
      {words}
    </span>
  );
}

function MatchRow(props: {
  match: TrackedMatch;
  now: number;
  opponent: OpponentName | null;
  open: boolean;
  onToggle(): void;
  onOpenDeck(key: string): void;
  onOpenArchetype(tag: string): void;
}) {
  const { match: m, opponent } = props;
  const seen = distinctSeen(m);
  const name = m.opponentName ?? "Unknown";
  const toggle = (event: MouseEvent) => {
    if ((event.target as Element).closest?.(INTERACTIVE)) return;
    props.onToggle();
  };
  const onPlay = m.games.length === 1 ? m.games[0].onPlay : undefined;
  const score = m.games.length > 1 ? knownGamesScore(m) : null;
  // The count alone says nothing to a screen reader: the button is named by what it shows.
  const expanderHint =
    seen === 0
      ? "No opponent cards recorded for this match"
      : seen === 1
        ? "Show the 1 card the opponent revealed"
        : `Show the ${seen} cards the opponent revealed`;
  return (
    <>
      <tr className={`match-row match-row--${resultClass(m.result)}`} onClick={toggle} data-match={m.matchId}>
        <td>
          <span className={`result-chip result-chip--${resultClass(m.result)}`}>{resultWord(m.result)}</span>
        </td>
        <td>
          <OpponentCell name={name} opponent={opponent} onOpen={props.onOpenArchetype} />
        </td>
        <td>
          <button type="button" className="link" onClick={() => props.onOpenDeck(deckKey(m))}>
            <bdi>{m.deckName ?? "Unknown deck"}</bdi>
          </button>
          {` · ${queueLabel(m.eventId)}`}
          {score !== null ? ` · ${score}` : ""}
          {typeof onPlay === "boolean" ? (onPlay ? " · on the play" : " · on the draw") : ""}
        </td>
        <td title={localDateTime(m.endedAt)}>
          {m.myRank ? `${m.myRank} · ` : ""}
          {relativeTime(m.endedAt, props.now)}
        </td>
        <td>
          <button
            type="button"
            className="expander"
            aria-expanded={props.open}
            title={expanderHint}
            aria-label={expanderHint}
            onClick={props.onToggle}
          >
            {seen === 0 ? "—" : seen}
          </button>
        </td>
      </tr>
      {props.open ? (
        <tr className="match-row__detail">
          <td colSpan={5}>
            <OpponentRead match={m} />
          </td>
        </tr>
      ) : null}
    </>
  );
}

const HEADERS: { key: MatchSortKey; label: string }[] = [
  { key: "result", label: "Result" },
  { key: "opponent", label: "Opponent" },
  { key: "deck", label: "Deck" },
  { key: "when", label: "When" },
];

// "Match history": sortable, the first 30 rows and 50 more per click, each row opening the opponent's
// revealed cards. A list opened far is drawn around the view only.
export function MatchHistory(props: {
  matches: readonly TrackedMatch[];
  // Changes when the filters change; the list then starts again at its first rows.
  resetKey?: string;
  now: number;
  onOpenDeck(key: string): void;
  onOpenArchetype(tag: string): void;
}) {
  const [sort, setSort] = useState<MatchSort>({ column: "when", direction: "desc" });
  const [limit, setLimit] = useState(FIRST_ROWS);
  const [open, setOpen] = useState<ReadonlySet<string>>(new Set());
  const [warmed, setWarmed] = useState(0);
  const { sorted, pending } = useSortedMatches(props.matches, sort);
  useEffect(() => setLimit(FIRST_ROWS), [props.resetKey, sort]);
  const listed = useMemo(() => sorted.slice(0, limit), [sorted, limit]);
  const body = useRef<HTMLTableSectionElement>(null);
  const win = useRowWindow(listed.length, body);
  const rows = useMemo(() => listed.slice(win.first, win.last), [listed, win.first, win.last]);
  // The cards of the rows drawn are warmed, so their archetypes can be named; a long history's other
  // rows wait until they are shown.
  const seenIds = useMemo(() => {
    const ids = new Set<number>();
    for (const m of rows) for (const id of m.opponentSeen ?? []) ids.add(id);
    return [...ids].sort((a, b) => a - b).join(",");
  }, [rows]);
  useEffect(() => {
    if (seenIds === "") return;
    let alive = true;
    cardFacts()
      .warmCards(seenIds.split(",").map(Number))
      .then(() => alive && setWarmed((n) => n + 1))
      .catch(() => {});
    return () => {
      alive = false;
    };
  }, [seenIds]);
  // Read on every draw of the visible rows: a warmed card cache (`warmed`) can name more of them.
  const facts = cardFacts();
  const names = new Map(rows.map((m) => [m.matchId, warmed >= 0 ? facts.opponentName(m) : null]));
  if (props.matches.length === 0) return null;
  const older = sorted.length - listed.length;
  const toggle = (id: string) =>
    setOpen((s) => {
      const next = new Set(s);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  return (
    <section className="panel match-history">
      <h3>Match history</h3>
      <table className="table" aria-busy={pending || undefined}>
        <thead>
          <tr>
            {HEADERS.map(({ key, label }) => (
              <th key={key} aria-sort={sort.column === key ? (sort.direction === "asc" ? "ascending" : "descending") : "none"}>
                <button type="button" className="th-sort" onClick={() => setSort((s) => nextSort(s, key, DEFAULT_MATCH_DIRECTION))}>
                  {label}
                </button>
              </th>
            ))}
            <th title="Cards the opponent revealed">Cards</th>
          </tr>
        </thead>
        <tbody ref={body}>
          <Spacer rows={win.first} rowPx={win.rowPx} />
          {rows.map((m) => (
            <MatchRow
              key={m.matchId}
              match={m}
              now={props.now}
              opponent={names.get(m.matchId) ?? null}
              open={open.has(m.matchId)}
              onToggle={() => toggle(m.matchId)}
              onOpenDeck={props.onOpenDeck}
              onOpenArchetype={props.onOpenArchetype}
            />
          ))}
          <Spacer rows={listed.length - win.last} rowPx={win.rowPx} />
        </tbody>
      </table>
      {older > 0 ? (
        <button type="button" className="btn btn--small" onClick={() => setLimit((n) => n + MORE_ROWS)}>
          {`Show more (${older} older)`}
        </button>
      ) : null}
      <p className="muted small">
        Click a match to see the cards the opponent revealed and how many of each · click a column header to sort · click a deck for its full
        breakdown.
      </p>
    </section>
  );
}

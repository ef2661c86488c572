// The Deck page: one deck of the bundle in full — head, card-name check, rotation notice, the change
// since the previous meta day, mana curve and colours, the grouped lists, the user's record, published
// matchups and sideboard plans, and the game's import text with a copy button.
import { createContext, useContext, useEffect, useMemo, useRef, useState } from "react";
import { CardArt, CardArtStrip } from "../../cards/CardArt";
import { cardImageUrl } from "../../cards/cardImages";
import { checkCardNames, type NameCheckSummary } from "../../cards/cardService";
import { copyText } from "../../decklists/clipboard";
import { importText as buildImportText } from "../../decklists/importText";
import { useLocale } from "../../i18n";
import type { DeckCard, DeckEntry, MetaBundle } from "../../meta/bundleTypes";
import { deckById } from "../../meta/metaModel";
import { fetchMetaForDate } from "../../meta/metaService";
import { useAppStore } from "../../store";
import { mainboardCount, sideboardCount } from "../decks/boardModel";
import { deckArtCards } from "../decks/deckArt";
import { ColorPips, recordGuesses, TierBadge } from "../decks/DeckBits";
import { RowGuessMark } from "../GuessMark";
import { useArchetypeRecords } from "../decks/records";
import { hasPageSlot, PageSlot } from "../slots";
import { setsBundleOf, standardRotation } from "../setsView";
import {
  averageManaValue,
  diffMainboards,
  galaxyQuery,
  groupDeckCards,
  manaCurve,
  previousMetaDay,
  rotatesOut,
  rotationDateLabel,
  rotationExposure,
  sameDeckIn,
  type ArchetypeDiff,
  type RotationExposure,
} from "./deckModel";
import "../decks/decks.css";

export interface DeckPageServices {
  checkCardNames(names: readonly string[]): Promise<NameCheckSummary>;
  fetchMetaForDate(date: string): Promise<MetaBundle | undefined>;
  copyText(text: string): Promise<boolean>;
}

// What the page asks of the card service, the feed and the clipboard; the program's own by default.
export const DeckPageServicesContext = createContext<DeckPageServices>({
  checkCardNames,
  fetchMetaForDate: (date) => fetchMetaForDate(date),
  copyText: (text) => copyText(text),
});

export const COPY_STATUS_MS = 3_200;
const UNKNOWN_SHOWN = 8;
const WHEEL_COLORS: Record<string, string> = { W: "#f0e6d0", U: "#3b82f6", B: "#1f1f24", R: "#dc2626", G: "#16a34a" };
const OTHER_COLOR = "#94a3b8";

function NameCheckNotice({ unknown }: { unknown: string[] }) {
  if (unknown.length === 0) return null;
  const shown = unknown.slice(0, UNKNOWN_SHOWN).join(", ");
  return (
    <p className="deck-qa" role="note">
      <strong>Decklist QA:</strong> {unknown.length} name(s) not recognized (may be Arena-only, new set, or typo): {shown}
      {unknown.length > UNKNOWN_SHOWN ? "…" : ""}
    </p>
  );
}

function RotationNotice({ exposure }: { exposure: RotationExposure }) {
  const main = exposure.hits.filter((h) => h.board === "main");
  const side = exposure.hits.filter((h) => h.board === "side");
  const word = exposure.distinct === 1 ? "card" : "cards";
  return (
    <section className="rotation-notice">
      <span className="badge">Rotation</span>{" "}
      <span>
        Loses {exposure.distinct} {word} ({exposure.mainCopies} main{exposure.sideCopies > 0 ? ` · ${exposure.sideCopies} SB` : ""}) at{" "}
        {rotationDateLabel(exposure)}
      </span>
      <p className="rotation-notice__cards">
        {main.map((h) => `${h.count} ${h.name}`).join(" · ")}
        {side.length > 0 ? ` · SB: ${side.map((h) => `${h.count} ${h.name}`).join(", ")}` : ""}
      </p>
    </section>
  );
}

type DiffState = { kind: "working" } | { kind: "none" } | { kind: "ready"; date: string; diff: ArchetypeDiff };

function DiffPanel({ state, deck }: { state: DiffState; deck: DeckEntry }) {
  let body;
  if (state.kind === "working") body = <p>Comparing to the previous meta day…</p>;
  else if (state.kind === "none") body = <p>No previous-day list for this archetype yet — check back after tomorrow's meta refresh.</p>;
  else if (state.diff.identical)
    body = (
      <p>
        Mainboard unchanged vs {state.date} — same {mainboardCount(deck)} as yesterday's published list.
      </p>
    );
  else {
    const { added, removed, changed } = state.diff;
    body = (
      <>
        <p>
          What changed in {deck.name} vs {state.date}
        </p>
        <ul className="diff-lines">
          {added.map((l) => (
            <li key={`a-${l.name}`} className="diff-added">
              +{l.to} {l.name}
            </li>
          ))}
          {removed.map((l) => (
            <li key={`r-${l.name}`} className="diff-removed">
              <s>
                {"\u2212"}
                {l.from} {l.name}
              </s>
            </li>
          ))}
          {changed.map((l) => (
            <li key={`c-${l.name}`} className="diff-changed">
              {l.from}→{l.to} {l.name}
            </li>
          ))}
        </ul>
      </>
    );
  }
  return (
    <section className="archetype-diff">
      <div className="eyebrow">Daily archetype diff</div>
      {body}
    </section>
  );
}

function ColorWheel({ colors }: { colors: readonly string[] }) {
  if (colors.length === 0) return <div className="color-wheel color-wheel--none">Colorless / lands</div>;
  const slice = 100 / colors.length;
  const stops = colors.map((c, i) => `${WHEEL_COLORS[c] ?? OTHER_COLOR} ${i * slice}% ${(i + 1) * slice}%`);
  return <div className="color-wheel" title={colors.join(" / ")} style={{ background: `conic-gradient(${stops.join(", ")})` }} role="img" aria-label={colors.join(" / ")} />;
}

function ManaPanel({ deck }: { deck: DeckEntry }) {
  const curve = manaCurve(deck.mainboard);
  const avg = averageManaValue(deck.mainboard);
  const most = Math.max(1, ...curve);
  return (
    <section className="mana-panel">
      <h4>
        Mana curve &amp; colors{avg !== undefined ? ` · avg MV ${avg.toFixed(2)}` : ""}
      </h4>
      <ColorWheel colors={deck.colors} />
      <div className="mana-curve">
        {curve.map((n, i) => {
          const label = i === 7 ? "7+" : String(i);
          return (
            <div key={i} className="mana-curve__col" title={`${n} at CMC ${label}`}>
              <span className="mana-curve__bar" style={{ height: `${(n / most) * 100}%` }} />
              <span className="mana-curve__count">{n > 0 ? n : ""}</span>
              <span className="mana-curve__label">{label}</span>
            </div>
          );
        })}
      </div>
    </section>
  );
}

function CardRow({ card, rotates, unknown }: { card: DeckCard; rotates: boolean; unknown: boolean }) {
  const [hover, setHover] = useState(false);
  const preview = hover ? cardImageUrl(card.scryfallId, "normal") : undefined;
  return (
    <li className="card-row" onMouseEnter={() => setHover(true)} onMouseLeave={() => setHover(false)}>
      <span className="card-row__count">{card.count}</span> <span className="card-row__name">{card.name}</span>
      {rotates ? (
        <span className="card-row__flag" title="Rotates out of Standard at the next rotation">
          ⟳
        </span>
      ) : null}
      {unknown ? <span className="card-row__flag card-row__flag--unknown">?</span> : null}
      {preview ? <img className="card-row__preview" src={preview} alt={card.name} loading="lazy" decoding="async" referrerPolicy="no-referrer" /> : null}
    </li>
  );
}

function Lists({ deck, rotating, unknown }: { deck: DeckEntry; rotating: ReadonlySet<string>; unknown: ReadonlySet<string> }) {
  const row = (card: DeckCard, i: number) => (
    <CardRow key={`${card.name}-${i}`} card={card} rotates={rotating.has(card.name)} unknown={unknown.has(card.name.trim().toLowerCase())} />
  );
  return (
    <section className="deck-lists">
      <h4>Mainboard ({mainboardCount(deck)})</h4>
      {groupDeckCards(deck.mainboard).map((g, i) => (
        <div key={g.label ?? `group-${i}`} className="card-group">
          {g.label ? (
            <h5>
              {g.label} ({g.count})
            </h5>
          ) : null}
          <ul>{g.cards.map(row)}</ul>
        </div>
      ))}
      {deck.sideboard.length > 0 ? (
        <div className="card-group card-group--side">
          <h4>Sideboard ({sideboardCount(deck)})</h4>
          <ul>{deck.sideboard.map(row)}</ul>
        </div>
      ) : null}
    </section>
  );
}

function YourRecord({ deck }: { deck: DeckEntry }) {
  const openMatchupTag = useAppStore((s) => s.openMatchupTag);
  const noMatches = useAppStore((s) => s.trackerMatches.length === 0);
  const trackerStatus = useAppStore((s) => s.trackerStatus);
  const archetype = deck.archetype || deck.name;
  const record = useArchetypeRecords(deck.format, deck.mode)(archetype);
  let body;
  if (record) {
    const rate = Math.round((record.wins / (record.wins + record.losses)) * 100);
    const guesses = recordGuesses(record);
    body = (
      <>
        <p>
          vs {archetype}: {record.wins}–{record.losses} ({rate}%)
          {guesses ? <RowGuessMark guessed={guesses.guessed} games={guesses.games} /> : null}
        </p>
        <button type="button" className="btn btn--small" title={`Open Matchups for “${archetype}”`} onClick={() => openMatchupTag(archetype)}>
          Matchups →
        </button>
      </>
    );
  } else if (noMatches && trackerStatus !== null) {
    // The onboarding panel stands in for the record; without it the section would be a bare heading.
    if (!hasPageSlot("deck.trackerOnboarding")) return null;
    body = <PageSlot name="deck.trackerOnboarding" />;
  } else {
    body = <p>No identified games against this archetype yet. Play with tracking on - cards seen build your record automatically.</p>;
  }
  return (
    <section className="your-record">
      <h4>Your record</h4>
      {body}
    </section>
  );
}

function Published({ deck }: { deck: DeckEntry }) {
  return (
    <>
      {deck.matchups.length > 0 ? (
        <section className="published-matchups">
          <h4>Published matchups</h4>
          {deck.matchups.map((m) => (
            <div key={m.vs}>
              <span>vs {m.vs}</span> <span className={`favor-${m.favor}`}>{m.favor}</span> <span>{m.notes}</span>
            </div>
          ))}
        </section>
      ) : null}
      {deck.sideboardGuide.length > 0 ? (
        <section className="sideboard-guide">
          <h4>Sideboard guide</h4>
          {deck.sideboardGuide.map((g) => (
            <div key={g.vs}>
              <h5>vs {g.vs}</h5>
              <div>
                In: <span>{g.in.join(", ")}</span>
              </div>
              <div>
                Out: <span>{g.out.join(", ")}</span>
              </div>
              <p>{g.notes}</p>
            </div>
          ))}
        </section>
      ) : null}
    </>
  );
}

interface NameCheck {
  checking: boolean;
  unknown: string[];
  // The check ended early: the card service could not be reached or limited the pace.
  unavailable: boolean;
}

function useNameCheck(deck: DeckEntry | undefined, services: DeckPageServices): NameCheck {
  const [state, setState] = useState<NameCheck & { id: string | null }>({ id: null, checking: false, unknown: [], unavailable: false });
  const current = useRef(deck);
  current.current = deck;
  // Restarts when another deck is shown, not when a refresh brings the same deck again.
  useEffect(() => {
    const deck = current.current;
    if (!deck) return;
    let alive = true;
    setState({ id: deck.id, checking: true, unknown: [], unavailable: false });
    const names = [...deck.mainboard.map((c) => c.name), ...deck.sideboard.map((c) => c.name), ...(deck.commander ? [deck.commander] : [])];
    services.checkCardNames(names).then(
      (answer) => {
        if (alive) setState({ id: deck.id, checking: false, unknown: answer.unknown, unavailable: answer.unavailable === true });
      },
      () => {
        if (alive) setState({ id: deck.id, checking: false, unknown: [], unavailable: true });
      },
    );
    return () => {
      alive = false;
    };
  }, [deck?.id, services]);
  return state.id === deck?.id ? state : { checking: Boolean(deck), unknown: [], unavailable: false };
}

function useArchetypeDiff(deck: DeckEntry | undefined, bundle: MetaBundle | null, previousDate: string | null, services: DeckPageServices): DiffState {
  const [state, setState] = useState<{ id: string | null; value: DiffState }>({ id: null, value: { kind: "working" } });
  const current = useRef(deck);
  current.current = deck;
  useEffect(() => {
    const deck = current.current;
    if (!deck || !bundle) return;
    let alive = true;
    setState({ id: deck.id, value: { kind: "working" } });
    const day = previousMetaDay(previousDate, bundle.date);
    const settle = (value: DiffState) => {
      if (alive) setState({ id: deck.id, value });
    };
    if (!day) {
      settle({ kind: "none" });
      return;
    }
    services.fetchMetaForDate(day).then(
      (earlier) => {
        const before = earlier ? sameDeckIn(earlier, deck) : undefined;
        settle(before ? { kind: "ready", date: day, diff: diffMainboards(before.mainboard, deck.mainboard) } : { kind: "none" });
      },
      () => settle({ kind: "none" }),
    );
    return () => {
      alive = false;
    };
    // A new bundle of the same day keeps the same answer; only the deck and the day matter.
  }, [deck?.id, bundle?.date, previousDate, services]);
  return state.id === deck?.id ? state.value : { kind: "working" };
}

function CopyButton({ text, copy }: { text: string; copy: (text: string) => Promise<boolean> }) {
  const [status, setStatus] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const onCopy = async () => {
    const ok = await copy(text).catch(() => false);
    setStatus(ok ? "Copied! In Arena: Decks → Import Deck" : "Copy failed — select text manually");
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setStatus(null), COPY_STATUS_MS);
  };
  return (
    <>
      <button type="button" className="btn btn--primary" title="Copy Arena deck import text to clipboard (Decks → Import Deck)" onClick={() => void onCopy()}>
        Copy Arena import
      </button>
      {status ? (
        <span className="copy-status" role="status">
          {status}
        </span>
      ) : null}
    </>
  );
}

// The Deck page of the deck chosen with `openDeck`.
export default function DeckPage() {
  const { t } = useLocale();
  const services = useContext(DeckPageServicesContext);
  const meta = useAppStore((s) => s.meta);
  const mode = useAppStore((s) => s.mode);
  const selectedDeckId = useAppStore((s) => s.selectedDeckId);
  const previousDate = useAppStore((s) => s.metaDiff.previousDate);
  const sets = useAppStore((s) => s.sets);
  const setPage = useAppStore((s) => s.setPage);
  const openFormat = useAppStore((s) => s.openFormat);
  const openGlimmerfen = useAppStore((s) => s.openGlimmerfen);
  const deck = meta ? deckById(meta.decks, selectedDeckId) : undefined;

  const check = useNameCheck(deck, services);
  const diff = useArchetypeDiff(deck, meta, previousDate, services);
  const exposure = useMemo(() => (deck ? rotationExposure(deck, standardRotation(setsBundleOf(sets))) : undefined), [deck, sets]);
  const importText = useMemo(
    () => (deck ? buildImportText({ commander: deck.commander, main: deck.mainboard, side: deck.sideboard }) : ""),
    [deck],
  );

  if (!deck) {
    return (
      <section className="deck-page deck-page--missing">
        <p>Deck not found.</p>
        <button type="button" className="btn" onClick={() => setPage("daily")}>
          Back to Decks
        </button>
      </section>
    );
  }

  const format = meta?.formats.find((f) => f.id === deck.format);
  const formatName = format?.name ?? deck.format;
  const MODE = mode.toUpperCase();
  const rotatingNames = new Set<string>();
  const rotationNames = new Set(standardRotation(setsBundleOf(sets))?.cardNames ?? []);
  if (exposure) for (const card of [...deck.mainboard, ...deck.sideboard]) if (rotatesOut(card.name, rotationNames)) rotatingNames.add(card.name);
  const unknown = new Set(check.unknown.map((n) => n.trim().toLowerCase()));
  const art = deckArtCards(deck);
  const quality = deck.listQuality === "authoritative" ? "Verified list" : deck.listQuality === "partial" ? "Partial list" : "Offline / last-known list";
  const side = sideboardCount(deck);

  return (
    <section className="deck-page" data-page-view="deck" data-deck-id={deck.id}>
      <header className="deck-head">
        <div className="deck-head__nav">
          <button type="button" className="btn btn--small" title="Back to today’s Decks board" onClick={() => setPage("daily")}>
            Decks
          </button>
          {format ? (
            <button type="button" className="btn btn--small" title={`Open ${format.name} format hub view`} onClick={() => openFormat(format.id)}>
              {format.name}
            </button>
          ) : null}
        </div>
        <div className="deck-head__line" title={`${formatName} · ${MODE}${deck.rank !== undefined ? ` · rank #${deck.rank}` : ""}`}>
          {formatName} · {MODE}
          {deck.rank !== undefined ? ` · #${deck.rank}` : ""} <TierBadge tier={deck.tier} /> <ColorPips colors={deck.colors} />{" "}
          {deck.metaShare !== undefined ? <span title={`Estimated share of the ${formatName} ${MODE} board`}>{deck.metaShare}% meta</span> : null}
        </div>
        <h2 title={deck.archetype || deck.name}>{deck.name}</h2>
        {deck.commander ? <p>Commander: {deck.commander}</p> : null}
        <p className="deck-head__description">{deck.description}</p>
        <span className="quality-badge">{quality}</span>
        <CardArtStrip cards={art} max={6} />
      </header>
      {check.checking ? <p className="deck-qa deck-qa--checking">Checking card names…</p> : <NameCheckNotice unknown={check.unknown} />}
      {!check.checking && check.unavailable ? (
        <p className="deck-qa deck-qa--unavailable">Card names could not be checked — the card service is not answering right now.</p>
      ) : null}
      {exposure && exposure.hits.length > 0 ? <RotationNotice exposure={exposure} /> : null}
      <div className="deck-body">
        <div className="deck-body__main">
          <DiffPanel state={diff} deck={deck} />
          <ManaPanel deck={deck} />
          <Lists deck={deck} rotating={rotatingNames} unknown={unknown} />
          <YourRecord deck={deck} />
          <Published deck={deck} />
        </div>
        <aside className="deck-body__side">
          {art[0] ? (
            <figure>
              <CardArt name={art[0].name} id={art[0].scryfallId} size="normal" />
              <figcaption>{art[0].name}</figcaption>
            </figure>
          ) : null}
          <h4>Arena import</h4>
          <pre className="import-text">{importText}</pre>
        </aside>
      </div>
      <footer className="deck-bar">
        <strong>{deck.name}</strong>{" "}
        <span>
          {mainboardCount(deck)} main{side > 0 ? ` · ${side} SB` : ""} · {MODE}
        </span>
        <button type="button" className="btn" onClick={() => openGlimmerfen(galaxyQuery(deck))}>
          {t("glimmerfen.showDeck")}
        </button>
        <CopyButton text={importText} copy={services.copyText} />
      </footer>
    </section>
  );
}

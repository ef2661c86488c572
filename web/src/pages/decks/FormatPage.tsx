// The Format page: one format's board in the current mode as a hero, charts (share, tiers, colours), a
// short brief, every deck of the board, and the format's recent results.
import { CardArt, CardArtStrip } from "../../cards/CardArt";
import { openResultLink } from "../openResult";
import type { DeckEntry, FormatEntry, MetaBundle, TrackedFormatId } from "../../meta/bundleTypes";
import { decksForMode } from "../../meta/metaModel";
import { isAllowedResultLink } from "../../meta/resultLinks";
import { recentTournaments } from "../../meta/tournaments";
import { useLocale } from "../../i18n";
import { useAppStore } from "../../store";
import { colorPressure, COLOR_NAMES, intelBrief, leanWidth, mainboardCount, PRESSURE_COLORS, shareBars, tierMix } from "./boardModel";
import { deckArtCards } from "./deckArt";
import { activateOnKey, ColorPips, rankText, TierBadge } from "./DeckBits";
import "./decks.css";

function NotFound({ id }: { id: string | null }) {
  const setPage = useAppStore((s) => s.setPage);
  return (
    <section className="format-page format-page--missing">
      <p>Format not found{id ? ` (${id})` : ""}.</p>
      <button type="button" className="btn" onClick={() => setPage("daily")}>
        Back to Decks
      </button>
      <button type="button" className="btn" onClick={() => setPage("meta")}>
        Back to Events
      </button>
    </section>
  );
}

function Hero({ deck, mode }: { deck: DeckEntry; mode: string }) {
  const openDeck = useAppStore((s) => s.openDeck);
  return (
    <section className="format-hero" data-deck-id={deck.id}>
      <div className="format-hero__kicker">
        {rankText(deck.rank)} · {mode.toUpperCase()} pick <TierBadge tier={deck.tier} /> <ColorPips colors={deck.colors} />
      </div>
      <h3>{deck.name}</h3>
      <p>{deck.description}</p>
      <button type="button" className="btn btn--primary" onClick={() => openDeck(deck.id)}>
        Open full decklist
      </button>
      <div className="format-hero__art">
        {deckArtCards(deck)
          .slice(0, 3)
          .map((c) => (
            <CardArt key={c.name} name={c.name} id={c.scryfallId} size="normal" />
          ))}
      </div>
    </section>
  );
}

function TierRing({ board }: { board: readonly DeckEntry[] }) {
  const counts = tierMix(board);
  const total = Math.max(1, board.length);
  let at = 0;
  const stops = counts.map((n, i) => {
    const from = at;
    at += (n / total) * 100;
    return `var(--tier-${i + 1}, currentColor) ${from}% ${at}%`;
  });
  return (
    <div className="chart chart--tiers">
      <h4>Tier mix</h4>
      <div className="tier-ring" style={{ background: `conic-gradient(${stops.join(", ")})` }} role="img" aria-label="Tier mix" />
      <ul>
        {counts.map((n, i) => (
          <li key={i}>
            Tier {i + 1} · {n}
          </li>
        ))}
      </ul>
    </div>
  );
}

function Charts({ board, mode }: { board: readonly DeckEntry[]; mode: string }) {
  const pressure = colorPressure(board);
  const most = Math.max(1, ...PRESSURE_COLORS.map((c) => pressure[c]));
  return (
    <div className="format-charts">
      <div className="chart chart--share">
        <h4>Meta share · {mode.toUpperCase()}</h4>
        {shareBars(board).map(({ deck, widthPct }) => (
          <div key={deck.id} className="share-bar">
            <span className="share-bar__rank">{rankText(deck.rank)}</span>
            <span className="share-bar__name">{deck.name}</span>
            <span className="share-bar__track">
              <span className="share-bar__fill" style={{ width: `${widthPct}%` }} />
            </span>
            <span className="share-bar__value">{deck.metaShare ? `${deck.metaShare}%` : "—"}</span>
          </div>
        ))}
      </div>
      <TierRing board={board} />
      <div className="chart chart--colors">
        <h4>Color identity pressure</h4>
        {PRESSURE_COLORS.map((c) => (
          <div key={c} className="color-bar" title={`${COLOR_NAMES[c]}: ${pressure[c]} decks`}>
            <span>{c}</span>
            <span className="color-bar__track">
              <span className={`color-bar__fill color-${c.toLowerCase()}`} style={{ width: `${(pressure[c] / most) * 100}%` }} />
            </span>
            <span>{pressure[c]}</span>
          </div>
        ))}
      </div>
    </div>
  );
}

function Brief({ format, board, mode }: { format: FormatEntry; board: readonly DeckEntry[]; mode: string }) {
  const top = board[0];
  return (
    <section className="intel-brief">
      <h4>Intel brief · {format.name}</h4>
      <ul>
        {intelBrief(board, mode).map((b) => (
          <li key={b}>{b}</li>
        ))}
      </ul>
      {top && top.matchups.length > 0 ? (
        <div className="matchup-lean">
          <h5>{top.name} · matchup lean</h5>
          {top.matchups.map((m) => (
            <div key={m.vs} className="matchup-lean__row">
              <span>vs {m.vs}</span>
              <span className="matchup-lean__track">
                <span className={`matchup-lean__fill favor-${m.favor}`} style={{ width: `${leanWidth(m.favor)}%` }} />
              </span>
              <span>{m.favor}</span>
            </div>
          ))}
        </div>
      ) : null}
    </section>
  );
}

function DeckRows({ board, mode }: { board: readonly DeckEntry[]; mode: string }) {
  const openDeck = useAppStore((s) => s.openDeck);
  return (
    <section className="format-decks">
      <h4>
        All {board.length} decks · {mode.toUpperCase()}
      </h4>
      <p>Order changes with Bo1 vs Bo3. Click for full list, curve, and Arena import.</p>
      {board.map((deck) => {
        const open = () => openDeck(deck.id);
        return (
          <div key={deck.id} className="format-deck-row" role="button" tabIndex={0} data-deck-id={deck.id} onClick={open} onKeyDown={activateOnKey(open)}>
            <span className="format-deck-row__rank">
              {rankText(deck.rank)} <TierBadge tier={deck.tier} />
            </span>
            <span className="format-deck-row__name">
              <strong>{deck.name}</strong> <ColorPips colors={deck.colors} />
              {deck.metaShare !== undefined ? <span> {deck.metaShare}%</span> : null} <span>{mainboardCount(deck)} cards</span>
            </span>
            <span className="format-deck-row__description">{deck.description}</span>
            <CardArtStrip cards={deckArtCards(deck)} max={5} />
            <button
              type="button"
              className="btn btn--small"
              onClick={(e) => {
                e.stopPropagation();
                open();
              }}
            >
              Decklist
            </button>
          </div>
        );
      })}
    </section>
  );
}

function RecentResults({ bundle, formatId }: { bundle: MetaBundle; formatId: string }) {
  if (formatId !== "standard" && formatId !== "pioneer") return null;
  const results = recentTournaments(bundle.tournaments, {
    format: formatId as TrackedFormatId,
    nowMs: Date.now(),
    isAllowedLink: isAllowedResultLink,
  });
  if (results.length === 0) return null;
  return (
    <section className="recent-results">
      <h4>Recent results</h4>
      {results.map((r) => (
        <div key={r.id} className="recent-results__row">
          <span className="recent-results__name">{r.name}</span> <span>{r.date}</span>
          {r.players !== undefined ? <span> · {r.players} players</span> : null}
          {r.source ? <span> · {r.source}</span> : null}
          <button type="button" className="btn btn--small" onClick={() => openResultLink(r.url)}>
            Open
          </button>
        </div>
      ))}
    </section>
  );
}

// The Format page of the format chosen with `openFormat`.
export default function FormatPage() {
  const { t } = useLocale();
  const meta = useAppStore((s) => s.meta);
  const mode = useAppStore((s) => s.mode);
  const selectedFormatId = useAppStore((s) => s.selectedFormatId);
  const setPage = useAppStore((s) => s.setPage);
  const format = meta?.formats.find((f) => f.id === selectedFormatId);
  if (!meta) return <p className="page-loading">{t("daily.loading")}</p>;
  if (!format) return <NotFound id={selectedFormatId} />;
  const board = decksForMode(format, mode, meta.decks);
  return (
    <section className="format-page" data-page-view="format">
      <header className="page-head">
        <div className="page-head__nav">
          <button type="button" className="btn btn--small" onClick={() => setPage("daily")}>
            Decks
          </button>
          <button type="button" className="btn btn--small" onClick={() => setPage("meta")}>
            Events
          </button>
        </div>
        <div className="eyebrow">{format.featured ? "Featured format" : "Constructed"}</div>
        <h2>{format.name}</h2>
        {format.metaNotes ? <p>{format.metaNotes}</p> : null}
      </header>
      {board[0] ? <Hero deck={board[0]} mode={mode} /> : null}
      <Charts board={board} mode={mode} />
      <Brief format={format} board={board} mode={mode} />
      <DeckRows board={board} mode={mode} />
      <RecentResults bundle={meta} formatId={format.id} />
    </section>
  );
}

// The Events page: recent tournament results and decklist publications of the bundle, on trusted
// links and from the last four months, with format and platform filters and the feed's source chips.
import { useMemo, useState } from "react";
import { openExternal } from "../../bridge/openExternal";
import { useLocale } from "../../i18n";
import { openResultLink } from "../openResult";
import type { Tournament } from "../../meta/bundleTypes";
import { isAllowedResultLink, sourceChip } from "../../meta/resultLinks";
import { eventAgeDays, recentTournaments, type FormatFilter, type PlatformFilter } from "../../meta/tournaments";
import { useAppStore } from "../../store";
import "../decks/decks.css";

const FORMAT_CHIPS: { id: FormatFilter; label: string }[] = [
  { id: "all", label: "All formats" },
  { id: "standard", label: "Standard" },
  { id: "pioneer", label: "Pioneer" },
];
const PLATFORM_CHIPS: { id: PlatformFilter; label: string }[] = [
  { id: "all", label: "All platforms" },
  { id: "mtga", label: "Arena" },
  { id: "mtgo", label: "MTGO" },
  { id: "paper", label: "Paper" },
];

const PLATFORMS: Record<string, { label: string; title: string }> = {
  mtga: { label: "Arena", title: "MTG Arena event" },
  mtgo: { label: "MTGO", title: "Magic Online event" },
};
const PAPER = { label: "Paper", title: "Paper / in-person event" };

// How long ago an event was, as the card shows it.
export function relativeEventDate(date: string, nowMs: number): string {
  const age = eventAgeDays(date, nowMs);
  if (age === undefined) return date;
  if (age <= 0) return "today";
  if (age === 1) return "yesterday";
  if (age < 30) return `${age}d ago`;
  return date;
}

function EventCard({ event, nowMs, boardFormats }: { event: Tournament; nowMs: number; boardFormats: ReadonlySet<string> }) {
  const setDailyFormatId = useAppStore((s) => s.setDailyFormatId);
  const setPage = useAppStore((s) => s.setPage);
  const platformKey = event.platform.trim().toLowerCase();
  const platform = PLATFORMS[platformKey] ?? PAPER;
  const platformClass = platformKey === "mtga" || platformKey === "mtgo" ? platformKey : "paper";
  const boardFormat = event.formatId && boardFormats.has(event.formatId) ? event.formatId : null;
  return (
    <article className="event-card" data-event-id={event.id}>
      <div className="event-card__top">
        <span className={`platform-chip platform-${platformClass}`} title={platform.title}>
          {platform.label}
        </span>{" "}
        <span title={`Format: ${event.format}`}>{event.format}</span>{" "}
        <span title={`Event date ${event.date}`}>{relativeEventDate(event.date, nowMs)}</span>
        {event.source ? <span title={`Listed by ${event.source}`}> · {event.source}</span> : null}
      </div>
      <h3 className="event-card__name">{event.name}</h3>
      {event.players !== undefined ? <span title="Registered / reported players">{event.players} players</span> : null}
      <div className="event-card__actions">
        {boardFormat ? (
          <button
            type="button"
            className="btn btn--small"
            title={`Open today’s ${event.format} deck board in Decks`}
            onClick={() => {
              setDailyFormatId(boardFormat);
              setPage("daily");
            }}
          >
            See decks
          </button>
        ) : null}
        <button type="button" className="btn btn--small btn--primary" title="Open the official results page in your browser" onClick={() => openResultLink(event.url)}>
          Open
        </button>
      </div>
      {event.notes ? <p className="event-card__notes">{event.notes}</p> : null}
      {event.topDecks.length > 0 ? (
        <div className="event-card__decks">
          {event.topDecks.map((d, i) => (
            <span key={i} className="chip chip--static">
              #{d.place} {d.archetype}
              {d.pilot ? ` · ${d.pilot}` : ""}
            </span>
          ))}
        </div>
      ) : null}
    </article>
  );
}

function SourceChips({ sources }: { sources: readonly string[] }) {
  const chips = sources.map(sourceChip).filter((c): c is NonNullable<typeof c> => c !== undefined);
  if (chips.length === 0) return null;
  return (
    <div className="source-chips" title="Where this app’s tournament + meta pipeline pulls from">
      <span className="eyebrow">Data sources</span>{" "}
      {chips.map((chip) =>
        chip.url ? (
          <button key={chip.label} type="button" className="chip" title={`Open ${chip.label} in your browser`} onClick={() => void openExternal(chip.url!)}>
            {chip.label}
          </button>
        ) : (
          <span key={chip.label} className="chip chip--static">
            {chip.label}
          </span>
        ),
      )}
    </div>
  );
}

// The Events page.
export default function EventsPage() {
  const { t } = useLocale();
  const meta = useAppStore((s) => s.meta);
  const [format, setFormat] = useState<FormatFilter>("all");
  const [platform, setPlatform] = useState<PlatformFilter>("all");
  const nowMs = Date.now();
  const events = useMemo(
    () => (meta ? recentTournaments(meta.tournaments, { format, platform, nowMs, isAllowedLink: isAllowedResultLink }) : []),
    // Recomputed when the hour changes, not on every render.
    [meta, format, platform, Math.floor(nowMs / 3_600_000)],
  );
  if (!meta) {
    return (
      <section className="page-loading" aria-busy="true">
        <div className="skeleton-line" />
        <p>Loading events…</p>
      </section>
    );
  }
  const boardFormats = new Set(meta.formats.map((f) => f.id));
  return (
    <section className="events-page" data-page-view="meta">
      <header className="page-head">
        <div className="eyebrow">{t("events.eyebrow")}</div>
        <h2>Tournament results</h2>
        <p>
          Recent paper, MTGO, and Arena events (last ~4 months). <strong>Open</strong> loads the official page in your browser. Snapshot {meta.date}.
        </p>
      </header>
      <div className="filter-bar">
        <div className="filter-bar__chips" role="group" aria-label="Format">
          {FORMAT_CHIPS.map((c) => (
            <button key={c.id} type="button" className={`chip${format === c.id ? " is-active" : ""}`} aria-pressed={format === c.id} onClick={() => setFormat(c.id)}>
              {c.label}
            </button>
          ))}
        </div>
        <div className="filter-bar__chips" role="group" aria-label="Platform">
          {PLATFORM_CHIPS.map((c) => (
            <button key={c.id} type="button" className={`chip${platform === c.id ? " is-active" : ""}`} aria-pressed={platform === c.id} onClick={() => setPlatform(c.id)}>
              {c.label}
            </button>
          ))}
        </div>
      </div>
      <SourceChips sources={meta.sources} />
      {events.length === 0 ? (
        <p className="events-empty">
          No recent Standard/Pioneer tournament results in this snapshot. The app re-syncs meta automatically — check back after the next daily publish.
        </p>
      ) : (
        <div className="events-list">
          {events.map((e) => (
            <EventCard key={e.id} event={e} nowMs={nowMs} boardFormats={boardFormats} />
          ))}
        </div>
      )}
    </section>
  );
}

// The Set Radar: sets coming to the game with countdowns and spoiler progress, the sets live on it,
// announced future sets, trailers, and each set's gallery. Leaving the page marks every gallery card
// seen, so the "new" marks are gone on the next visit.
import { useEffect, useState } from "react";
import { useLocale } from "../../i18n";
import type { SetEntry, Trailer } from "../../meta/setsReader";
import { setsNow } from "../../sets/setsFeed";
import { newCardTotal } from "../../sets/setsModel";
import { useAppStore } from "../../store";
import { Gallery } from "./Gallery";
import { comingSets, isDropDay, liveSets } from "./radarModel";
import { FutureRow, LiveRow, SetCard } from "./RadarRows";
import { TrailerDialog } from "./TrailerDialog";
import "./sets.css";

const LIVE_ROWS = 8;

export interface OpenTrailer {
  trailer: Trailer;
  setName: string;
}

interface OpenGallery {
  code: string;
  newOnly: boolean;
}

function Scanning() {
  return (
    <section className="sets-page sets-page--state" aria-busy="true">
      <div className="skeleton-line" />
      <div className="skeleton-line skeleton-line--short" />
      <p>Scanning the set radar…</p>
    </section>
  );
}

export default function SetsPage() {
  const { t } = useLocale();
  const sets = useAppStore((s) => s.sets);
  const loading = useAppStore((s) => s.setsLoading);
  const error = useAppStore((s) => s.setsError);
  const newByCode = useAppStore((s) => s.setsNewByCode);
  const refreshSets = useAppStore((s) => s.refreshSets);
  const openFormatHub = useAppStore((s) => s.openFormatHub);
  const [gallery, setGallery] = useState<OpenGallery | null>(null);
  const [showAll, setShowAll] = useState(false);
  const [trailer, setTrailer] = useState<OpenTrailer | null>(null);
  const now = setsNow();

  useEffect(() => () => useAppStore.getState().markSetsSeen(), []);

  if (!sets && loading) return <Scanning />;
  if (!sets && error) {
    return (
      <section className="sets-page sets-page--state" role="alert">
        <h2>Set radar offline</h2>
        <p>{error}</p>
        <button type="button" className="btn btn--primary" onClick={() => void refreshSets()}>
          Retry
        </button>
      </section>
    );
  }
  if (!sets || sets.sets.length === 0) {
    return (
      <section className="sets-page sets-page--state">
        <h2>No sets in range</h2>
        <p>The radar only shows Standard/Pioneer-facing expansions — no Alchemy.</p>
      </section>
    );
  }

  const newIdsOf = (code: string) => (Object.hasOwn(newByCode, code) ? newByCode[code] : []);
  const newCount = (code: string) => newIdsOf(code).length;
  const open = (set: SetEntry) => setGallery({ code: set.code, newOnly: isDropDay(set, now) && newCount(set.code) > 0 });
  const shownGallery = gallery ? sets.sets.find((s) => s.code === gallery.code) : undefined;
  if (gallery && shownGallery) {
    return (
      <section className="sets-page">
        <Gallery key={shownGallery.code} set={shownGallery} newIds={newIdsOf(shownGallery.code)} startNewOnly={gallery.newOnly} onBack={() => setGallery(null)} />
      </section>
    );
  }

  const coming = comingSets(sets, now);
  const live = liveSets(sets, now);
  const total = newCardTotal(newByCode);
  const dropSets = sets.sets.filter((s) => isDropDay(s, now));
  const liveShown = showAll ? live : live.slice(0, LIVE_ROWS);
  const future = sets.futureSets ?? [];
  const showTrailer = (value: Trailer, setName: string) => setTrailer({ trailer: value, setName });

  return (
    <section className="sets-page">
      <header className="page-head">
        <span className="eyebrow">{t("sets.eyebrow")}</span>
        <h2>{t("sets.radarTitle")}</h2>
        <p>
          Arena-first spoilers and full galleries. Legality, rotation, and ban lists live on{" "}
          <button type="button" className="link-button" onClick={() => openFormatHub("standard")}>
            Format Hub
          </button>
          . <strong>No Alchemy.</strong> Snapshot {sets.date}
          {total > 0 ? (
            <>
              {" "}
              · <strong>{total}</strong> new since last visit
            </>
          ) : null}
          .
        </p>
      </header>

      {dropSets.length > 0 ? (
        <section className="sets-drop-window" aria-label={t("sets.dropWindow")}>
          <span className="eyebrow">{t("sets.dropWindow")}</span>
          <p>
            {dropSets.map((s) => s.name).join(" · ")} — pinned on the radar
            {dropSets.some((s) => newCount(s.code) > 0) ? " · gallery defaults to new cards" : ""}.
          </p>
          <div className="sets-drop-window__actions">
            {dropSets.map((s) => (
              <button key={s.code} type="button" className="btn btn--small" onClick={() => open(s)}>
                Open {s.name}
              </button>
            ))}
          </div>
        </section>
      ) : null}

      {coming.length > 0 ? (
        <section className="sets-section" aria-label={t("sets.coming")}>
          <h3>{t("sets.coming")}</h3>
          <div className="set-cards">
            {coming.map((s) => (
              <SetCard key={s.code} set={s} newCount={newCount(s.code)} nowMs={now} onOpen={open} onTrailer={showTrailer} />
            ))}
          </div>
        </section>
      ) : null}

      {live.length > 0 ? (
        <section className="sets-section" aria-label={t("sets.live")}>
          <h3>{t("sets.live")}</h3>
          <p className="muted">The current Standard-legal pool, newest first. Open a gallery any time — legality and rotation live on Format Hub.</p>
          <div className="live-rows">
            {liveShown.map((s) => (
              <LiveRow key={s.code} set={s} formats={sets.formats} newCount={newCount(s.code)} nowMs={now} onOpen={open} />
            ))}
          </div>
          {live.length > LIVE_ROWS ? (
            <button type="button" className="btn btn--small" onClick={() => setShowAll((v) => !v)}>
              {showAll ? "Show recent only" : `Show all ${live.length} sets`}
            </button>
          ) : null}
        </section>
      ) : null}

      {future.length > 0 ? (
        <section className="sets-section" aria-label={t("sets.future")}>
          <h3>{t("sets.future")}</h3>
          <span className="eyebrow">{t("sets.roadmap")}</span>
          <p className="muted">
            Announced sets beyond the radar, each linked to its announcement source. They graduate to the radar above — dates, galleries, countdowns — the
            moment Scryfall catalogs them.
          </p>
          <div className="future-rows">
            {future.map((f, i) => (
              <FutureRow key={`${f.name}-${i}`} future={f} onTrailer={showTrailer} />
            ))}
          </div>
        </section>
      ) : null}

      {trailer ? <TrailerDialog trailer={trailer.trailer} setName={trailer.setName} onClose={() => setTrailer(null)} /> : null}
    </section>
  );
}

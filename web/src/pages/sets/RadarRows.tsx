// The Set Radar's entries: the card of a coming set, the row of a live set and the row of an announced
// future set. Feed text is shown as text; links open in the browser only over http(s).
import { useState } from "react";
import { openExternal } from "../../bridge/openExternal";
import { cardImageUrl } from "../../cards/cardImages";
import { secureImage, webLink } from "../../cards/cardPages";
import { SetCardImage } from "../../cards/CardArt";
import { useLocale } from "../../i18n";
import type { FormatsBlock, FutureSet, SetEntry, Trailer } from "../../meta/setsReader";
import { formatSetDate, relativeDay } from "../../sets/setDates";
import { galleryCards, isEstimated } from "../../sets/setsModel";
import { useAppStore } from "../../store";
import { futureGlyph, futureKindLabel, isDropDay, resolveTrailer, rotationFlag, spoilerPercent, statusClass, statusLabel } from "./radarModel";

const plural = (n: number, one: string, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;

export function SetIcon({ url }: { url: string | undefined }) {
  const src = secureImage(url);
  const [broken, setBroken] = useState(false);
  if (!src || broken) return <span className="set-icon set-icon--blank" aria-hidden="true" />;
  return <img className="set-icon" src={src} alt="" loading="lazy" referrerPolicy="no-referrer" onError={() => setBroken(true)} />;
}

export function StatusBadge({ status }: { status: string }) {
  return <span className={statusClass(status)}>{statusLabel(status)}</span>;
}

function DropDayBadge() {
  return (
    <span className="drop-day" title="Arena drop window (±1 day)">
      Drop day
    </span>
  );
}

function openLink(url: string | undefined) {
  const link = webLink(url);
  if (link) void openExternal(link);
}

function Hero({ set }: { set: SetEntry }) {
  const url = cardImageUrl(set.heroScryfallId, "art_crop");
  const [broken, setBroken] = useState(false);
  return (
    <div className="set-card__hero">
      {url && !broken ? <img src={url} alt="" loading="lazy" referrerPolicy="no-referrer" onError={() => setBroken(true)} /> : null}
    </div>
  );
}

function TrailerButton({ trailer, setName, onTrailer }: { trailer: Trailer | undefined; setName: string; onTrailer(trailer: Trailer, setName: string): void }) {
  if (!trailer) return null;
  return (
    <button type="button" className="btn btn--small trailer-button" onClick={() => onTrailer(trailer, setName)}>
      <span aria-hidden="true">▶</span> View trailer
    </button>
  );
}

// The trailer of a set or future set, its title falling back to the entry's name when the feed gives none.
function entryTrailer(code: string, name: string, feed: Trailer | undefined): Trailer | undefined {
  return resolveTrailer(code, name, feed && feed.title === "" ? { ...feed, title: name } : feed);
}

export interface SetCardProps {
  set: SetEntry;
  newCount: number;
  nowMs: number;
  onOpen(set: SetEntry): void;
  onTrailer(trailer: Trailer, setName: string): void;
}

// A coming set: hero, countdowns, the spoiler meter, the newest cards and its actions.
export function SetCard({ set, newCount, nowMs, onOpen, onTrailer }: SetCardProps) {
  const { t, locale } = useLocale();
  const openFormatHub = useAppStore((s) => s.openFormatHub);
  const fresh = set.freshSpoilers?.length ?? 0;
  const gallery = galleryCards(set);
  const rail = gallery.slice(-10).reverse();
  const percent = spoilerPercent(set.spoiledCount, set.cardCount);
  const estimated = isEstimated(set.datesConfidence.arena);
  const trailer = entryTrailer(set.code, set.name, set.trailer);
  return (
    <article className="set-card" data-set={set.code}>
      <Hero set={set} />
      <div className="set-card__head">
        <StatusBadge status={set.status} />
        {isDropDay(set, nowMs) ? <DropDayBadge /> : null}
        <SetIcon url={set.iconSvg} />
        <h4 className="set-card__name">{set.name}</h4>
        <span className="set-code">{set.code.toUpperCase()}</span>
      </div>
      <div className="set-card__countdowns">
        <div className="countdown">
          <span className="countdown__label">{t("sets.arena")}</span>
          <strong className="countdown__value">{relativeDay(set.dates.arena, nowMs)}</strong>
          <small>{set.dates.arena ? `${formatSetDate(set.dates.arena, locale)}${estimated ? " · estimated" : ""}` : "Date TBA"}</small>
        </div>
        <div className="countdown">
          <span className="countdown__label">{t("sets.paper")}</span>
          <strong className="countdown__value">{relativeDay(set.dates.tabletop, nowMs)}</strong>
          <small>{formatSetDate(set.dates.tabletop, locale)}</small>
        </div>
      </div>
      {set.dates.prerelease ? (
        <p className="set-card__prerelease">
          Prerelease {formatSetDate(set.dates.prerelease, locale)}
          {isEstimated(set.datesConfidence.prerelease) ? " · est." : ""} · {relativeDay(set.dates.prerelease, nowMs)}
        </p>
      ) : null}
      <div className="spoiler-meter">
        <div className="spoiler-meter__text">
          <span>Spoilers</span>{" "}
          <span className="spoiler-meter__count">
            {set.spoiledCount}
            {set.cardCount > 0 ? ` / ${set.cardCount}` : ""}
          </span>
          {newCount > 0 ? <span className="spoiler-meter__new"> · +{newCount} new</span> : null}
          {fresh > 0 ? (
            <span className="spoiler-meter__fresh" title={`${plural(fresh, "unconfirmed preview")} not in the gallery yet`}>
              {" "}
              · {fresh} fresh
            </span>
          ) : null}
        </div>
        <div className="spoiler-meter__track" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent} aria-label="Spoilers">
          <span className="spoiler-meter__fill" style={{ width: `${percent}%` }} />
        </div>
      </div>
      <div className="set-card__rail">
        {rail.length > 0 ? (
          rail.map((card, i) =>
            card.scryfallId ? (
              <SetCardImage key={`${card.scryfallId}-${i}`} id={card.scryfallId} name={card.name} size="small" imageVersion={card.imageVersion} className="rail-card" />
            ) : (
              <span key={`${card.name}-${i}`} className="card-art-fallback rail-card" title={card.name}>
                {Array.from(card.name)[0]?.toUpperCase()}
              </span>
            ),
          )
        ) : fresh > 0 ? (
          <p className="muted">Not in the gallery yet — {plural(fresh, "unconfirmed spoiler")} below.</p>
        ) : (
          <p className="muted">No cards spoiled yet.</p>
        )}
      </div>
      <div className="set-card__actions">
        <TrailerButton trailer={trailer} setName={set.name} onTrailer={onTrailer} />
        {set.cards && set.cards.length > 0 ? (
          <button type="button" className="btn btn--small btn--primary" onClick={() => onOpen(set)}>
            Browse full gallery ({set.cards.length})
          </button>
        ) : gallery.length > 0 ? (
          <button type="button" className="btn btn--small btn--primary" onClick={() => onOpen(set)}>
            Browse previews ({gallery.length})
          </button>
        ) : fresh > 0 ? (
          <button type="button" className="btn btn--small btn--primary" onClick={() => onOpen(set)}>
            See {plural(fresh, "fresh spoiler")}
          </button>
        ) : null}
        <button type="button" className="btn btn--small" title="Format legality & rotation" onClick={() => openFormatHub("standard")}>
          Format Hub
        </button>
        {webLink(set.scryfallUri) ? (
          <button type="button" className="btn btn--small" onClick={() => openLink(set.scryfallUri)}>
            Scryfall
          </button>
        ) : null}
      </div>
    </article>
  );
}

export interface LiveRowProps {
  set: SetEntry;
  formats: FormatsBlock | undefined;
  newCount: number;
  nowMs: number;
  onOpen(set: SetEntry): void;
}

// A set live on the game: when it came, what it holds, and whether it leaves Standard soon.
export function LiveRow({ set, formats, newCount, nowMs, onOpen }: LiveRowProps) {
  const { locale } = useLocale();
  const flag = rotationFlag(set.code, formats, nowMs, locale);
  const date = set.dates.arena ?? set.dates.tabletop;
  const gallery = galleryCards(set);
  return (
    <div className="live-row" data-set={set.code}>
      <SetIcon url={set.iconSvg} />
      <span className="live-row__name">
        {set.name} <span className="set-code">{set.code.toUpperCase()}</span>
      </span>
      {isDropDay(set, nowMs) ? <DropDayBadge /> : null}
      {flag ? (
        <span className="rotation-flag" title={flag.tooltip}>
          {flag.label}
        </span>
      ) : null}
      <span className="live-row__when">
        On Arena {formatSetDate(date, locale)} · {relativeDay(date, nowMs)}
        {set.spoiledCount > 0 ? ` · ${set.spoiledCount} cards` : ""}
        {newCount > 0 ? ` · +${newCount} new` : ""}
      </span>
      <span className="live-row__actions">
        {gallery.length > 0 ? (
          <button type="button" className="btn btn--small" onClick={() => onOpen(set)}>
            {set.cards && set.cards.length > 0 ? `Gallery (${gallery.length})` : `Previews (${gallery.length})`}
          </button>
        ) : null}
        {webLink(set.scryfallUri) ? (
          <button type="button" className="btn btn--small" onClick={() => openLink(set.scryfallUri)}>
            Scryfall
          </button>
        ) : null}
      </span>
    </div>
  );
}

// An announced set beyond the radar, linked to its announcement.
export function FutureRow({ future, onTrailer }: { future: FutureSet; onTrailer(trailer: Trailer, setName: string): void }) {
  const trailer = entryTrailer("", future.name, future.trailer);
  const source = future.sourceName.trim();
  return (
    <div className="future-row">
      <span className="future-row__glyph" aria-hidden="true">
        {futureGlyph(future)}
      </span>
      <span className="future-row__body">
        <strong>{future.name}</strong> <span className="future-row__kind">{futureKindLabel(future.kind)}</span>
        {future.confidence === "reported" ? (
          <span className="future-row__reported" title="Slot confirmed by WotC; timing from press reports — not yet officially dated">
            reported
          </span>
        ) : null}
        {future.notes ? <span className="future-row__notes">{future.notes}</span> : null}
      </span>
      <span className="future-row__date">{future.dateLabel}</span>
      <TrailerButton trailer={trailer} setName={future.name} onTrailer={onTrailer} />
      {webLink(future.sourceUrl) ? (
        <button
          type="button"
          className="btn btn--small"
          title={source ? `Announcement source: ${source}` : "Announcement source"}
          onClick={() => openLink(future.sourceUrl)}
        >
          {source ? `Source: ${source}` : "Source"}
        </button>
      ) : null}
    </div>
  );
}

// One set's gallery: its cards as the bundle has them, the full gallery downloaded when the bundle
// holds only previews, the unconfirmed spoilers above, the toolbar of filters and the grid, and the
// drawers.
import { useEffect, useMemo, useState } from "react";
import { openExternal } from "../../bridge/openExternal";
import { webLink, secureImage } from "../../cards/cardPages";
import { useLocale } from "../../i18n";
import { utcDateOf } from "../../meta/calendar";
import type { CardRecord, FreshSpoiler, SetEntry } from "../../meta/setsReader";
import { formatSetDate } from "../../sets/setDates";
import { fetchSetGallery, setsNow } from "../../sets/setsFeed";
import { galleryCards } from "../../sets/setsModel";
import { COLOUR_LETTERS } from "../../shared/colours";
import { useAppStore } from "../../store";
import { setGalaxyQuery } from "../glimmerfen/galaxyFrame";
import { CardDrawer, FreshDrawer } from "./CardDrawer";
import {
  chooseColour,
  filterCards,
  freshList,
  galleryCounts,
  spoilDates,
  startingFilter,
  stepIndex,
  type ColourChoice,
  type DateFilter,
  type GalleryFilter,
  type RarityFilter,
  type SortKey,
  type TypeFilter,
} from "./galleryModel";
import { GalleryGrid } from "./GalleryGrid";
import { isComing } from "./radarModel";
import { SetIcon, StatusBadge } from "./RadarRows";

const plural = (n: number, one: string, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;

const RARITY_CHIPS: [RarityFilter, string][] = [
  ["all", "All"],
  ["mythic", "Mythic"],
  ["rare", "Rare"],
  ["uncommon", "Unc"],
  ["common", "Common"],
  ["special", "Other"],
];
const TYPE_CHIPS: [TypeFilter, string][] = [
  ["all", "Any type"],
  ["creature", "Creature"],
  ["instant", "Instant"],
  ["sorcery", "Sorcery"],
  ["enchantment", "Ench"],
  ["artifact", "Art"],
  ["planeswalker", "PW"],
  ["land", "Land"],
];
const DATE_CHIPS: [DateFilter, "sets.filterAllDates" | "sets.filterToday" | "sets.filterYesterday" | "sets.filterLast3" | "sets.filterThisWeek"][] = [
  ["all", "sets.filterAllDates"],
  ["today", "sets.filterToday"],
  ["yesterday", "sets.filterYesterday"],
  ["last3", "sets.filterLast3"],
  ["week", "sets.filterThisWeek"],
];

type Drawer = { kind: "card"; card: CardRecord } | { kind: "fresh"; spoiler: FreshSpoiler };

function Chip({ active, onClick, title, children }: { active: boolean; onClick(): void; title?: string; children: React.ReactNode }) {
  return (
    <button type="button" className={`chip${active ? " is-active" : ""}`} aria-pressed={active} title={title} onClick={onClick}>
      {children}
    </button>
  );
}

export interface GalleryProps {
  set: SetEntry;
  newIds: readonly string[];
  startNewOnly: boolean;
  onBack(): void;
}

export function Gallery({ set, newIds, startNewOnly, onBack }: GalleryProps) {
  const { t, locale } = useLocale();
  const openGlimmerfen = useAppStore((s) => s.openGlimmerfen);
  const [loaded, setLoaded] = useState<{ cards?: CardRecord[]; tokens?: CardRecord[] }>({});
  const [loading, setLoading] = useState(() => !(set.cards && set.cards.length > 0));
  const [filter, setFilter] = useState<GalleryFilter>(() => startingFilter(set, startNewOnly));
  const [drawer, setDrawer] = useState<Drawer | null>(null);

  // A set without its full gallery in the bundle asks for it; an answer for a set no longer shown is
  // dropped.
  useEffect(() => {
    if (set.cards && set.cards.length > 0) return;
    let alive = true;
    setLoading(true);
    fetchSetGallery(set.code).then(
      (answer) => {
        if (!alive) return;
        if (answer && answer.cards.length > 0) setLoaded({ cards: answer.cards, tokens: answer.tokens.length > 0 ? answer.tokens : undefined });
        else if (answer && answer.tokens.length > 0) setLoaded({ tokens: answer.tokens });
        setLoading(false);
      },
      () => {
        if (alive) setLoading(false);
      },
    );
    return () => {
      alive = false;
    };
  }, [set]);

  const today = utcDateOf(setsNow());
  const coming = isComing(set);
  const newSet = useMemo(() => new Set(newIds), [newIds]);
  const all = useMemo(() => [...(loaded.cards ?? galleryCards(set)), ...(loaded.tokens ?? set.tokens ?? [])], [loaded, set]);
  const counts = useMemo(() => galleryCounts(all), [all]);
  const shown = useMemo(() => filterCards(all, filter, newSet, today), [all, filter, newSet, today]);
  const fresh = useMemo(() => freshList(set.freshSpoilers ?? [], filter, today), [set, filter, today]);
  const days = useMemo(() => spoilDates(all, set.freshSpoilers ?? []), [all, set]);
  const newCount = all.filter((c) => c.scryfallId !== undefined && newSet.has(c.scryfallId)).length;
  const change = (part: Partial<GalleryFilter>) => setFilter((f) => ({ ...f, ...part }));

  const step = (delta: number) => {
    if (!drawer) return;
    if (drawer.kind === "card") {
      const at = stepIndex(shown, drawer.card, delta);
      if (at >= 0) setDrawer({ kind: "card", card: shown[at] });
    } else {
      const at = stepIndex(fresh, drawer.spoiler, delta);
      if (at >= 0) setDrawer({ kind: "fresh", spoiler: fresh[at] });
    }
  };
  const position = (index: number, total: number) => `${index < 0 ? 1 : index + 1} / ${total}`;
  const scryfall = webLink(set.scryfallUri);

  return (
    <div className="gallery" data-set={set.code}>
      <header className="gallery__head">
        <button type="button" className="btn btn--small" onClick={onBack}>
          All sets
        </button>
        <span className="eyebrow">{t("sets.gallery")}</span>
        <h2 className="gallery__title">
          <SetIcon url={set.iconSvg} /> {set.name} <StatusBadge status={set.status} />
        </h2>
        <p className="gallery__counts">
          {plural(counts.all, "card")}
          {counts.token > 0 ? ` · ${plural(counts.token, "token")}` : ""}
          {counts.all + counts.token < set.cardCount ? ` · ${set.cardCount} expected` : ""}
          {newCount > 0 ? ` · ${newCount} new since last visit` : ""}
        </p>
        <div className="gallery__links">
          <button type="button" className="btn btn--small" onClick={() => openGlimmerfen(setGalaxyQuery(set.code))}>
            {t("glimmerfen.showInGalaxy")}
          </button>
          {scryfall ? (
            <button type="button" className="btn btn--small" onClick={() => void openExternal(scryfall)}>
              Open on Scryfall
            </button>
          ) : null}
        </div>
      </header>

      {fresh.length > 0 ? (
        <section className="fresh-block" aria-label={t("sets.justSpoiled")}>
          <span className="eyebrow">{t("sets.justSpoiled")}</span>
          <p className="muted">
            {plural(fresh.length, "card")} not in the official gallery yet. These are unverified previews — they drop from here automatically once the card is
            confirmed. Click a card to zoom.
          </p>
          <div className="fresh-block__cells">
            {fresh.map((spoiler, i) => {
              const image = secureImage(spoiler.image);
              return (
                <button key={`${spoiler.slug}-${i}`} type="button" className="fresh-cell" onClick={() => setDrawer({ kind: "fresh", spoiler })}>
                  <span className="pill pill--unconfirmed">{t("sets.unconfirmed")}</span>
                  <span className="fresh-cell__art">
                    {image ? <img src={image} alt={`${spoiler.name} (unverified preview)`} loading="lazy" referrerPolicy="no-referrer" /> : null}
                  </span>
                  <span className="fresh-cell__date">{formatSetDate(spoiler.spoiledAt, locale)}</span>
                </button>
              );
            })}
          </div>
        </section>
      ) : null}

      <div className="gallery-toolbar">
        <input
          type="search"
          className="gallery-toolbar__search"
          placeholder="Search name, type, or text…"
          aria-label="Search the gallery"
          value={filter.query}
          onChange={(e) => change({ query: e.target.value })}
        />
        <label className="gallery-toolbar__sort">
          Sort{" "}
          <select value={filter.sort} onChange={(e) => change({ sort: e.target.value as SortKey })}>
            <option value="newest">{t("sets.sortSpoiled")}</option>
            <option value="collector">Collector #</option>
            <option value="name">Name</option>
            <option value="cmc">CMC</option>
            <option value="rarity">Rarity</option>
          </select>
        </label>
        {newCount > 0 ? (
          <Chip active={filter.newOnly} onClick={() => change({ newOnly: !filter.newOnly })}>
            New only {newCount}
          </Chip>
        ) : null}
        <div className="gallery-toolbar__chips" role="group" aria-label="Rarity">
          {RARITY_CHIPS.map(([value, label]) => (
            <Chip key={value} active={filter.rarity === value} onClick={() => change({ rarity: value })}>
              {label} {counts[value]}
            </Chip>
          ))}
        </div>
        <div className="gallery-toolbar__chips" role="group" aria-label="Colour">
          <Chip active={filter.colours.letters.length === 0 && !filter.colours.colorless && !filter.colours.multicolor} onClick={() => change({ colours: chooseColour(filter.colours, "any") })}>
            {t("sets.colorAny")}
          </Chip>
          {COLOUR_LETTERS.map((letter) => (
            <Chip
              key={letter}
              active={filter.colours.letters.includes(letter)}
              title={`${letter} only — click another colour to pair (W+G = Selesnya)`}
              onClick={() => change({ colours: chooseColour(filter.colours, letter as ColourChoice) })}
            >
              {letter}
            </Chip>
          ))}
          <Chip active={filter.colours.colorless} title="Colourless only" onClick={() => change({ colours: chooseColour(filter.colours, "C") })}>
            C
          </Chip>
          <Chip active={filter.colours.multicolor} title="Every card with two or more colours" onClick={() => change({ colours: chooseColour(filter.colours, "multi") })}>
            {t("sets.colorMulti")}
          </Chip>
        </div>
        <div className="gallery-toolbar__chips" role="group" aria-label="Type">
          {TYPE_CHIPS.map(([value, label]) => (
            <Chip key={value} active={filter.type === value} onClick={() => change({ type: value })}>
              {label}
            </Chip>
          ))}
          <Chip active={filter.type === "token"} title="Tokens printed in this set" onClick={() => change({ type: "token" })}>
            {t("sets.typeToken")} {counts.token}
          </Chip>
        </div>
        {days.length > 0 ? (
          <div className="gallery-toolbar__chips" role="group" aria-label="Spoil date">
            {DATE_CHIPS.map(([value, key]) => (
              <Chip key={value} active={filter.date === value} onClick={() => change({ date: value })}>
                {t(key)}
              </Chip>
            ))}
            <label>
              {t("sets.byDay")}{" "}
              <select value={filter.date.startsWith("on:") ? filter.date : ""} onChange={(e) => change({ date: (e.target.value || "all") as DateFilter })}>
                <option value="">—</option>
                {days.map((day) => (
                  <option key={day} value={`on:${day}`}>
                    {formatSetDate(day, locale)}
                  </option>
                ))}
              </select>
            </label>
          </div>
        ) : null}
      </div>

      {loading ? <p className="gallery__loading">Loading full gallery…</p> : null}
      {shown.length > 0 ? (
        <GalleryGrid cards={shown} newIds={newSet} coming={coming} onOpen={(card) => setDrawer({ kind: "card", card })} />
      ) : loading ? null : (
        <p className="gallery__empty">{fresh.length > 0 ? "No confirmed cards match this filter — unconfirmed previews are above." : "No cards match this filter."}</p>
      )}

      {drawer?.kind === "card" ? (
        <CardDrawer card={drawer.card} coming={coming} position={position(shown.indexOf(drawer.card), shown.length)} onStep={step} onClose={() => setDrawer(null)} />
      ) : drawer?.kind === "fresh" ? (
        <FreshDrawer spoiler={drawer.spoiler} position={position(fresh.indexOf(drawer.spoiler), fresh.length)} onStep={step} onClose={() => setDrawer(null)} />
      ) : null}
    </div>
  );
}

// The hub panel of the Format Hub: a tab per format of the feed, the set pool, the ban list, and on the
// Standard tab the rotation notice, the board decks it hurts and the user's decks at risk.
import { useEffect, useMemo, useState, type MouseEvent } from "react";
import { openExternal } from "../../bridge/openExternal";
import { CardArt, CardArtFallback } from "../../cards/CardArt";
import { cardPageOrSearch } from "../../cards/cardPages";
import { useLocale } from "../../i18n";
import { metaListingsForCard } from "../../meta/cardIndex";
import type { BanEntry, FormatsBlock, StandardSet } from "../../meta/setsReader";
import { daysUntil } from "../../sets/setDates";
import { setsNow } from "../../sets/setsFeed";
import { useTitleWhenCut } from "../../shared/useTitleWhenCut";
import { useAppStore } from "../../store";
import { SetIcon } from "../sets/RadarRows";
import {
  arsenalAtRisk,
  banList,
  banTooltip,
  dateLabel,
  exitLabel,
  hasExit,
  leavingText,
  legalSetsText,
  listingMessage,
  pickTab,
  rotationRoster,
  rotationSummary,
  setCount,
  standardBoard,
  type HubTab,
  type NextRotation,
  type TabRequest,
} from "./formatHubModel";

const PIONEER_PREVIEW = 12;
const ROSTER_ROWS = 12;
const TAB_LABELS: Record<HubTab, string> = { standard: "Standard", pioneer: "Pioneer" };

// A set of the pool: its name on a line of its own (two when long, and the whole name in a tooltip
// when even they cut it), its code and when it leaves (or came out) below.
function SetRow({ set, next, locale }: { set: StandardSet; next: NextRotation | undefined; locale: string }) {
  const leavesNext = next?.codes.has(set.code) === true;
  const label = exitLabel(set, locale);
  const nameRef = useTitleWhenCut<HTMLSpanElement>(set.name);
  return (
    <li className={`hub-set${leavesNext ? " is-next" : ""}`} data-set-code={set.code}>
      <SetIcon url={set.iconSvg} />
      <span className="hub-set__text">
        <span className="hub-set__name" ref={nameRef}>
          {set.name}
        </span>
        <span className="hub-set__meta">
          <span className="hub-set__code">{set.code.toUpperCase()}</span>{" "}
          {hasExit(set) ? (
            <span className="chip chip--static hub-set__exit" title={`Leaves Standard ${label}${leavesNext ? " — next rotation" : ""}`}>
              rotates {label}
            </span>
          ) : (
            <span className="hub-set__date">{dateLabel(set.releasedAt, locale) ?? ""}</span>
          )}
        </span>
      </span>
    </li>
  );
}

function SetGrid({ tab, sets, next, locale }: { tab: HubTab; sets: readonly StandardSet[]; next: NextRotation | undefined; locale: string }) {
  const [all, setAll] = useState(false);
  const capped = tab === "pioneer" && sets.length > PIONEER_PREVIEW;
  const shown = capped && !all ? sets.slice(0, PIONEER_PREVIEW) : sets;
  return (
    <>
      <ul className="hub-sets">
        {shown.map((set) => (
          <SetRow key={set.code} set={set} next={tab === "standard" ? next : undefined} locale={locale} />
        ))}
      </ul>
      {capped ? (
        <button type="button" className="btn btn--small" onClick={() => setAll(!all)}>
          {all ? "Show fewer" : `Show all ${sets.length} Pioneer sets`}
        </button>
      ) : null}
    </>
  );
}

function BanButton({ ban, onPick }: { ban: BanEntry; onPick: (ban: BanEntry, shift: boolean) => void }) {
  return (
    <button type="button" className="hub-ban" title={banTooltip(ban)} onClick={(e: MouseEvent) => onPick(ban, e.shiftKey)}>
      {ban.scryfallId ? <CardArt name={ban.name} id={ban.scryfallId} size="small" /> : <CardArtFallback name={ban.name} />}
      <span className="hub-ban__name">{ban.name}</span>
      <small>banned</small>
    </button>
  );
}

function Bans({ tab, bans }: { tab: HubTab; bans: readonly BanEntry[] }) {
  const { t } = useLocale();
  const meta = useAppStore((s) => s.meta);
  const openDeck = useAppStore((s) => s.openDeck);
  const [message, setMessage] = useState("");
  const pick = (ban: BanEntry, shift: boolean) => {
    if (!shift) {
      const url = cardPageOrSearch(ban.name, ban.scryfallId);
      if (url) void openExternal(url);
      return;
    }
    const listings = meta ? metaListingsForCard(meta, ban.name) : [];
    setMessage(listingMessage(ban.name, listings));
    if (listings.length > 0) openDeck(listings[0].deckId);
  };
  return (
    <section className="hub-bans">
      <h4>{t("formats.bannedIn", { format: TAB_LABELS[tab], n: bans.length })}</h4>
      {bans.length === 0 ? (
        <p className="muted">No banned cards — the format is clean.</p>
      ) : (
        <div className="hub-bans__list">
          {bans.map((ban) => (
            <BanButton key={ban.name} ban={ban} onPick={pick} />
          ))}
        </div>
      )}
      <p className="muted hub-bans__hint">Click ban art for Scryfall · Shift-click for a meta listing if any remain on board.</p>
      {message ? (
        <p className="hub-bans__message" role="status">
          {message}
        </p>
      ) : null}
    </section>
  );
}

function StandardTab({ formats, next, locale }: { formats: FormatsBlock; next: NextRotation | undefined; locale: string }) {
  const { t } = useLocale();
  const meta = useAppStore((s) => s.meta);
  const mode = useAppStore((s) => s.mode);
  const matches = useAppStore((s) => s.trackerMatches);
  const openDeck = useAppStore((s) => s.openDeck);
  const standard = formats.standard!;
  const rotation = standard.rotation;
  const board = useMemo(() => standardBoard(meta, mode), [meta, mode]);
  const roster = useMemo(() => rotationRoster(board, rotation), [board, rotation]);
  const arsenal = useMemo(() => arsenalAtRisk(matches, board, rotation), [matches, board, rotation]);
  const summary = rotationSummary(rotation, roster, daysUntil(rotation?.nextDate, setsNow()), locale);
  const bans = useMemo(() => banList(standard.bans), [standard.bans]);
  const cards = rotation?.cardNames.length ?? 0;
  const legal = legalSetsText(standard.sets.length);
  return (
    <>
      <p className="hub-legality">
        <strong>{legal.count}</strong>
        {legal.rest}
        {next ? (
          <>
            {" · next rotation "}
            <strong>{next.label}</strong> {leavingText(next.sets.length, cards)}
          </>
        ) : null}
        .
      </p>
      <SetGrid tab="standard" sets={standard.sets} next={next} locale={locale} />
      <Bans tab="standard" bans={bans} />
      {summary ? (
        <section className="hub-rotation">
          <span className="eyebrow">{t("formats.rotation")}</span>
          <h4>
            {summary.heading}
            {summary.days >= 0 ? ` · ${summary.days}d` : ""}
          </h4>
          <p>
            {summary.cardCount} cards leave Standard
            {summary.mostExposed.length > 0 ? ` · most exposed: ${summary.mostExposed.join(", ")}` : ""}
          </p>
        </section>
      ) : null}
      {roster.length > 0 ? (
        <section className="hub-roster">
          <h4>{t("formats.atRotation", { n: roster.length })}</h4>
          {roster.slice(0, ROSTER_ROWS).map((deck) => (
            <button key={deck.deckId} type="button" className="hub-row" data-deck-id={deck.deckId} onClick={() => openDeck(deck.deckId)}>
              <span className="hub-row__name">{deck.rank !== undefined ? `#${deck.rank} ${deck.deckName}` : deck.deckName}</span>
              <span className="hub-row__loss">−{deck.cardsLost}</span>
              <span className="hub-row__samples">{deck.sampleNames.slice(0, 2).join(", ")}</span>
            </button>
          ))}
        </section>
      ) : null}
      {arsenal.length > 0 ? (
        <section className="hub-arsenal">
          <h4>{t("formats.arsenal")}</h4>
          {arsenal.map((deck) => (
            <div key={deck.key} className="hub-row">
              <span className="hub-row__name">{deck.name}</span>
              <span className="hub-row__loss">
                −{deck.cardsAtRisk} · {deck.games}g
              </span>
              <span className="hub-row__samples">{deck.samples.length > 0 ? deck.samples.join(", ") : "via meta list join"}</span>
            </div>
          ))}
        </section>
      ) : null}
    </>
  );
}

function PioneerTab({ formats, locale }: { formats: FormatsBlock; locale: string }) {
  const pioneer = formats.pioneer!;
  const since = dateLabel(pioneer.sinceDate, locale);
  const bans = useMemo(() => banList(pioneer.bans), [pioneer.bans]);
  return (
    <>
      <p className="hub-legality">
        Pioneer is every expansion since <strong>Return to Ravnica</strong>
        {since ? ` (${since})` : ""} — <strong>{setCount(pioneer.sets.length)}</strong> and counting.
      </p>
      <SetGrid tab="pioneer" sets={pioneer.sets} next={undefined} locale={locale} />
      <Bans tab="pioneer" bans={bans} />
    </>
  );
}

export function FormatHub({
  formats,
  tabs,
  request,
  next,
}: {
  formats: FormatsBlock;
  tabs: readonly HubTab[];
  request: TabRequest | null;
  next: NextRotation | undefined;
}) {
  const { t, locale } = useLocale();
  const [chosen, setChosen] = useState<HubTab | undefined>(() => pickTab(request?.tab, tabs));
  useEffect(() => {
    if (request) setChosen(pickTab(request.tab, tabs));
    // Only a new ask switches the tab: a feed that changes underneath keeps the user's choice.
  }, [request]);
  const tab = chosen !== undefined && tabs.includes(chosen) ? chosen : pickTab(null, tabs);
  if (tab === undefined) return null;
  return (
    <section className="panel format-hub" data-tab={tab}>
      <div className="format-tabs" role="tablist" aria-label="Formats">
        {tabs.map((id) => (
          <button key={id} type="button" role="tab" aria-selected={id === tab} className={`chip${id === tab ? " is-active" : ""}`} onClick={() => setChosen(id)}>
            {TAB_LABELS[id]}
          </button>
        ))}
      </div>
      <span className="eyebrow">{t("formats.legality")}</span>
      {tab === "standard" ? <StandardTab formats={formats} next={next} locale={locale} /> : <PioneerTab formats={formats} locale={locale} />}
    </section>
  );
}

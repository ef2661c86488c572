import { useMemo } from "react";
import { useCloudDeckLists } from "../../cloud/cloudDecks";
import { matchRecord, percentLabel } from "../../tracker/records";
import { localDate } from "../../tracker/time";
import type { TrackedMatch } from "../../tracker/types";
import type { CardFact } from "../../tracker/cardFacts";
import { signatureCards } from "../stats/signatureCards";
import { ArtStrip, useResolvedCards } from "../stats/useCardArt";
import { ppChange } from "./analytics";
import { buildCardIds, cardChanges, currentBuildHash, deckBuilds, type Build } from "./builds";

function Changes({ older, newer, cards }: { older: Build; newer: Build; cards: ReadonlyMap<number, CardFact> }) {
  if (!older.main || !newer.main) return <p className="muted small">Card diff unavailable — one of these builds was recorded before deck lists were stored.</p>;
  const main = cardChanges(older.main, newer.main).map((c) => ({ ...c, sb: false }));
  const side = cardChanges(older.side ?? [], newer.side ?? []).map((c) => ({ ...c, sb: true }));
  const all = [...main, ...side];
  if (all.length === 0) return <p className="muted small">Same 75 — sideboard shuffle only.</p>;
  return (
    <div className="card-changes">
      {all.map((c) => {
        const card = cards.get(c.id);
        const name = card?.name ?? `Card #${c.id}`;
        const badge = c.change > 0 ? `+${c.change}` : `−${-c.change}`;
        return (
          <span key={`${c.sb ? "s" : "m"}${c.id}`} className="card-change" title={`${badge} ${c.sb ? "SB " : ""}${name}`}>
            {card?.imageUrl ? <img src={card.imageUrl} alt="" loading="lazy" width={32} height={24} /> : null}
            <span className={`card-change__badge card-change__badge--${c.change > 0 ? "plus" : "minus"}`}>{badge}</span>
            {c.sb ? <span className="card-change__sb">SB</span> : null}
            <span className="text-clip">{name}</span>
          </span>
        );
      })}
    </div>
  );
}

// "Version history": one row per build of the deck, newest first, with the cards swapped in each.
export function VersionHistory({ matches }: { matches: readonly TrackedMatch[] }) {
  // Builds whose list Arena's log no longer holds take it from the account's saved decks.
  const cloud = useCloudDeckLists();
  const builds = useMemo(() => deckBuilds(matches, cloud), [matches, cloud]);
  const current = useMemo(() => currentBuildHash(matches), [matches]);
  const ids = useMemo(() => buildCardIds(builds).sort((a, b) => a - b), [builds]);
  const cards = useResolvedCards(ids);
  if (builds.length === 0) return null;
  if (builds.length === 1) {
    return (
      <section className="panel version-history">
        <h3>Version history</h3>
        <ArtStrip cards={signatureCards(builds[0].main ?? [], cards, 5)} />
        <p className="muted">
          One build recorded so far. Change some cards in Arena and matches on the new list will show up here as a separate version — with mini card art for every swap and whether it plays better or worse.
        </p>
      </section>
    );
  }
  const records = builds.map((b) => matchRecord(b.matches));
  return (
    <section className="panel version-history">
      <h3>{`Version history · ${builds.length} builds`}</h3>
      {builds
        .map((b, i) => ({ b, i }))
        .reverse()
        .map(({ b, i }) => {
          const rec = records[i];
          const pp = i > 0 ? ppChange(rec.rate, records[i - 1].rate) : null;
          return (
            <div key={b.hash} className="build-row" data-build={b.hash}>
              <strong>
                {`Build ${i + 1}`}
                {b.hash === current ? " · current" : ""}
              </strong>
              {b.fromCloud ? <span title="This list was restored from your cloud backup — Arena's log for it has rotated away."> · restored</span> : null}{" "}
              <span className="muted small">
                {localDate(b.firstAt)}
                {localDate(b.lastAt) !== localDate(b.firstAt) ? ` – ${localDate(b.lastAt)}` : ""}
              </span>{" "}
              <span>{`${rec.wins}W ${rec.losses}L`}{rec.rate === null ? " —" : ` ${percentLabel(rec.rate)}`}</span>{" "}
              {pp ? <span className={pp.up ? "pp--up" : "pp--down"}>{pp.text}</span> : null}
              <ArtStrip cards={signatureCards(b.main ?? [], cards, 4)} />
              {i > 0 ? <Changes older={builds[i - 1]} newer={b} cards={cards} /> : null}
            </div>
          );
        })}
    </section>
  );
}

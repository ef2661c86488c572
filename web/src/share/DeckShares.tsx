// The deck detail's share menus: the deck card of a time window, and the personal matchups card.
import type { ArchetypeSplit } from "../archetypes";
import { resolveArenaCards } from "../cards/arena";
import { groupTrackedMain } from "../decklists/trackedLists";
import { formatLabel } from "../meta/eventFormat";
import { matchRecord } from "../tracker/records";
import type { TrackedMatch } from "../tracker/types";
import { matchupsCaption } from "./captions";
import { deckScopeOptions, deckWindowFacts, scopeMatches, type DeckCardScope } from "./cards/deckCardData";
import { renderDeckCard } from "./cards/deckCard";
import { renderMatchupsCard } from "./cards/matchupsCard";
import { standardShareOptions } from "./delivery";
import { fileSlug } from "./layout";
import { ShareMenu } from "./ShareMenu";
import { saveCard, shareCard } from "./shareCard";

export interface DeckCardShareProps {
  name: string;
  format: string;
  deckMatches: readonly TrackedMatch[];
  all: readonly TrackedMatch[];
  main: readonly number[];
  side: readonly number[];
  runStart: number | undefined;
}

export const deckCardFileName = (name: string, scope: string) => `marrowlight-${fileSlug(name)}-${scope}.png`;

// Draws the deck card of a window: the stored list resolved with its type lines, grouped.
export async function renderDeckWindow(props: DeckCardShareProps, scope: DeckCardScope, now: number): Promise<Blob> {
  const ids = [...new Set([...props.main, ...props.side])];
  const records = ids.length > 0 ? await resolveArenaCards(ids, { full: true }) : new Map();
  return renderDeckCard({
    name: props.name,
    scope,
    format: props.format === "unknown" ? null : formatLabel(props.format),
    facts: deckWindowFacts(scopeMatches(scope, props.deckMatches, props.all, props.runStart, now)),
    list: groupTrackedMain(props.main, props.side, records),
  });
}

export function DeckCardShare(props: DeckCardShareProps) {
  const now = Date.now();
  const options = deckScopeOptions(props.deckMatches, props.all, props.runStart, now);
  return (
    <ShareMenu
      label="Share deck card"
      hint="Branded PNG — decklist, record, MLG mark. Pick a time window."
      options={options}
      onPick={(scope) => saveCard(() => renderDeckWindow(props, scope as DeckCardScope, Date.now()), deckCardFileName(props.name, scope))}
    />
  );
}

export const NO_MATCHUP_ROWS = "No matchup rows to share yet";
const MATCHUP_CARD_ROWS = 8;

export function MatchupsShare({ deckName, matches, rows }: { deckName: string; matches: readonly TrackedMatch[]; rows: readonly ArchetypeSplit[] }) {
  const share = (id: string) => {
    const picked = rows.filter((r) => r.wins + r.losses > 0).slice(0, MATCHUP_CARD_ROWS);
    const name = deckName.trim() === "" ? "My deck" : deckName.trim();
    const { wins, losses } = matchRecord(matches);
    const cardRows = picked.map((r) => ({ archetype: r.archetype, wins: r.wins, losses: r.losses, deckId: r.deckId || undefined }));
    return shareCard(
      id,
      () => (picked.length === 0 ? Promise.reject(new Error(NO_MATCHUP_ROWS)) : renderMatchupsCard({ deckName: name, wins, losses, rows: cardRows })),
      `marrowlight-matchups-${fileSlug(name)}.png`,
      matchupsCaption(name, wins, losses, cardRows),
    );
  };
  return (
    <ShareMenu
      label="Share matchups"
      hint="Personal WR by inferred archetype — save, Discord, or X"
      options={standardShareOptions("personal matchups")}
      onPick={share}
    />
  );
}

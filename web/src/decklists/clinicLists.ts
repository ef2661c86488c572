// The clinic's card lists: from tracked game card ids (the record cache) and from pasted names (the
// card-data service's named lookup).
import { namedCardKey, type NamedCardFacts } from "../cards/cardService";
import { isLandName } from "../cards/landNames";
import { cardKind, type ClinicEntry } from "./clinic";
import type { ImportEntry } from "./importText";
import { copiesById, type ListCard } from "./trackedLists";

function entryOf(name: string, count: number, typeLine: string | undefined, cmc: number | undefined): ClinicEntry {
  const front = (typeLine ?? "").split("//")[0];
  const entry: ClinicEntry = { name, count, land: /land/i.test(front) || isLandName(name) };
  const kind = cardKind(typeLine);
  if (kind) entry.type = kind;
  if (typeLine) entry.typeLine = typeLine;
  if (typeof cmc === "number" && Number.isFinite(cmc)) entry.cmc = cmc;
  return entry;
}

// Entries of a tracked list: copies per id, ids without a name left out.
export function clinicListFromIds(ids: readonly number[], cards: ReadonlyMap<number, ListCard>): ClinicEntry[] {
  const out: ClinicEntry[] = [];
  for (const [id, count] of copiesById(ids)) {
    const card = cards.get(id);
    if (typeof card?.name !== "string" || card.name === "") continue;
    out.push(entryOf(card.name, count, card.typeLine, card.cmc));
  }
  return out;
}

export interface PastedClinicList {
  entries: ClinicEntry[];
  unknown: string[];
}

// Entries of pasted names with the lookup's answers (by name key): unanswered names are collected
// once each as unknown, names that resolve to the same card are merged.
export function clinicListFromNames(pasted: readonly ImportEntry[], answers: Readonly<Record<string, NamedCardFacts | null>>): PastedClinicList {
  const byKey = new Map<string, ClinicEntry>();
  const unknown: string[] = [];
  const unknownKeys = new Set<string>();
  for (const e of pasted) {
    const key = namedCardKey(e.name);
    const facts = Object.prototype.hasOwnProperty.call(answers, key) ? answers[key] : null;
    if (!facts) {
      if (!unknownKeys.has(key)) {
        unknownKeys.add(key);
        unknown.push(e.name);
      }
      continue;
    }
    const cardKey = namedCardKey(facts.name);
    const merged = byKey.get(cardKey);
    if (merged) merged.count += e.count;
    else byKey.set(cardKey, entryOf(facts.name, e.count, facts.typeLine, facts.cmc));
  }
  return { entries: [...byKey.values()], unknown };
}

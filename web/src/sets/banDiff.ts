// Changes of the Standard and Pioneer ban lists between the last list the user saw (the ban snapshot)
// and the bundle's, and the texts that announce them. Names are compared normalised: trimmed,
// lower-cased, inner blanks folded; a name listed twice (or differing only in case or blanks) counts
// once, an empty one not at all.
import type { BanEntry, SetsBundle } from "../meta/setsReader";
import type { FormatId } from "./setsModel";

export const BAN_FORMATS: readonly FormatId[] = ["standard", "pioneer"];

// Banned names per format as last seen, each list normalised and sorted; a format without an entry has
// no baseline yet.
export type BanSnapshot = Partial<Record<FormatId, string[]>>;

export interface BanChange {
  format: FormatId;
  // Bans newly on the list, as the bundle gives them.
  added: BanEntry[];
  // Normalised names no longer on it.
  removed: string[];
}

export function normalizeBanName(name: unknown): string {
  return typeof name === "string" ? name.trim().replace(/\s+/g, " ").toLowerCase() : "";
}

// The bundle's ban list of a format, or undefined when the bundle has none.
export function bundleBans(bundle: SetsBundle, format: FormatId): BanEntry[] | undefined {
  return bundle.formats?.[format]?.bans;
}

// Normalised names, each once, empty ones left out, sorted.
export function banNameList(names: Iterable<string>): string[] {
  const out = new Set<string>();
  for (const name of names) {
    const key = normalizeBanName(name);
    if (key !== "") out.add(key);
  }
  return [...out].sort();
}

// The changes of each format that both the bundle and the snapshot list, standard first.
export function banChanges(bundle: SetsBundle, snapshot: BanSnapshot | undefined): BanChange[] {
  const changes: BanChange[] = [];
  for (const format of BAN_FORMATS) {
    const bans = bundleBans(bundle, format);
    const seen = snapshot?.[format];
    if (!bans || !seen) continue;
    const before = new Set(seen);
    const now = new Set<string>();
    const added: BanEntry[] = [];
    for (const ban of bans) {
      const key = normalizeBanName(ban.name);
      if (key === "" || now.has(key)) continue;
      now.add(key);
      if (!before.has(key)) added.push(ban);
    }
    const removed = [...before].filter((name) => name !== "" && !now.has(name));
    if (added.length > 0 || removed.length > 0) changes.push({ format, added, removed });
  }
  return changes;
}

// The snapshot the bundle's lists make: each format with a list takes it, the others keep what the
// previous snapshot had. Undefined when no format has an entry.
export function nextBanSnapshot(bundle: SetsBundle, previous: BanSnapshot | undefined): BanSnapshot | undefined {
  const next: BanSnapshot = {};
  for (const format of BAN_FORMATS) {
    const bans = bundleBans(bundle, format);
    const list = bans ? banNameList(bans.map((b) => b.name)) : previous?.[format];
    if (list) next[format] = list;
  }
  return Object.keys(next).length > 0 ? next : undefined;
}

// Whether the bundle lists bans for a format the snapshot has no baseline of (a first run).
export function needsBanBaseline(bundle: SetsBundle, snapshot: BanSnapshot | undefined): boolean {
  return BAN_FORMATS.some((format) => bundleBans(bundle, format) !== undefined && snapshot?.[format] === undefined);
}

const FORMAT_LABEL: Record<FormatId, string> = { standard: "Standard", pioneer: "Pioneer" };

// "Standard: 1 banned · Pioneer: 2 unbanned".
export function banSummary(changes: readonly BanChange[]): string {
  return changes
    .map((change) => {
      const parts: string[] = [];
      if (change.added.length > 0) parts.push(`${change.added.length} banned`);
      if (change.removed.length > 0) parts.push(`${change.removed.length} unbanned`);
      return `${FORMAT_LABEL[change.format]}: ${parts.join(", ")}`;
    })
    .join(" · ");
}

// One text per set of changes, the same however the bundle orders its lists: what the alert is
// remembered by.
export function banSignature(changes: readonly BanChange[]): string {
  return changes
    .map((change) => {
      const added = change.added.map((b) => normalizeBanName(b.name)).sort().join(",");
      const removed = [...change.removed].sort().join(",");
      return `${change.format}:+${added}:-${removed}`;
    })
    .sort()
    .join("|");
}

// The first names to show: added bans in change order, then removed names.
export function banNamesPreview(changes: readonly BanChange[], limit = 3): string[] {
  const names = [...changes.flatMap((c) => c.added.map((b) => b.name)), ...changes.flatMap((c) => c.removed)];
  return names.slice(0, limit);
}

// How many cards the changes name in all.
export function banChangeCount(changes: readonly BanChange[]): number {
  return changes.reduce((n, c) => n + c.added.length + c.removed.length, 0);
}

export const BAN_ALERT_TITLE = "Banned & Restricted update";

export function banAlertBody(summary: string): string {
  return `${summary}. Open Marrowlight for the full lists.`;
}

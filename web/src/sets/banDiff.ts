// Changes of the Standard and Pioneer ban lists between the last list the user saw (the ban snapshot)
// and the bundle's, and the texts that announce them. Names are compared normalised: trimmed,
// lower-cased, inner blanks folded; a name listed twice (or differing only in case or blanks) counts
// once, an empty one not at all.
import type { Translate, TranslationKey } from "../i18n";
import type { BanEntry, SetsBundle } from "../meta/setsReader";
import type { FormatId } from "./setsModel";

export const BAN_FORMATS: readonly FormatId[] = ["standard", "pioneer"];

// Banned names per format as last seen, each list normalised and sorted; a format without an entry has
// no baseline yet. `spelled` keeps how the feed wrote each listed name (normalised name → spelling), so
// a ban lifted later is named as the feed named it.
export type BanSnapshot = Partial<Record<FormatId, string[]>> & { spelled?: Record<string, string> };

export interface BanChange {
  format: FormatId;
  // Bans newly on the list, as the bundle gives them.
  added: BanEntry[];
  // Names no longer on it, as the feed spelled them where the snapshot or the previous bundle still
  // knows it, else normalised.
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

// How the bundle's ban lists spell each name, by normalised name (the first spelling met wins).
export function banSpellings(bundle: SetsBundle | null | undefined): Map<string, string> {
  const out = new Map<string, string>();
  if (!bundle) return out;
  for (const format of BAN_FORMATS) {
    for (const ban of bundleBans(bundle, format) ?? []) {
      const key = normalizeBanName(ban.name);
      if (key !== "" && !out.has(key)) out.set(key, ban.name.trim().replace(/\s+/g, " "));
    }
  }
  return out;
}

// The changes of each format that both the bundle and the snapshot list, standard first. A lifted ban
// takes its spelling from the snapshot, else from `previous` (the bundle shown or stored before this one).
export function banChanges(bundle: SetsBundle, snapshot: BanSnapshot | undefined, previous?: SetsBundle | null): BanChange[] {
  const spelledBefore = banSpellings(previous);
  const spell = (key: string) => (snapshot?.spelled && Object.hasOwn(snapshot.spelled, key) ? snapshot.spelled[key] : undefined) ?? spelledBefore.get(key) ?? key;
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
    const removed = [...before].filter((name) => name !== "" && !now.has(name)).map(spell);
    if (added.length > 0 || removed.length > 0) changes.push({ format, added, removed });
  }
  return changes;
}

// The snapshot the bundle's lists make: each format with a list takes it, the others keep what the
// previous snapshot had. Undefined when no format has an entry.
export function nextBanSnapshot(bundle: SetsBundle, previous: BanSnapshot | undefined): BanSnapshot | undefined {
  const next: BanSnapshot = {};
  const now = banSpellings(bundle);
  const spelled: Record<string, string> = {};
  for (const format of BAN_FORMATS) {
    const bans = bundleBans(bundle, format);
    const list = bans ? banNameList(bans.map((b) => b.name)) : previous?.[format];
    if (!list) continue;
    next[format] = list;
    for (const key of list) {
      const spelling = now.get(key) ?? (previous?.spelled && Object.hasOwn(previous.spelled, key) ? previous.spelled[key] : undefined);
      if (spelling !== undefined && spelling !== key) spelled[key] = spelling;
    }
  }
  if (Object.keys(next).length === 0) return undefined;
  if (Object.keys(spelled).length > 0) next.spelled = spelled;
  return next;
}

// Whether the bundle lists bans for a format the snapshot has no baseline of (a first run).
export function needsBanBaseline(bundle: SetsBundle, snapshot: BanSnapshot | undefined): boolean {
  return BAN_FORMATS.some((format) => bundleBans(bundle, format) !== undefined && snapshot?.[format] === undefined);
}

const FORMAT_LABEL: Record<FormatId, string> = { standard: "Standard", pioneer: "Pioneer" };

// "Standard: 1 banned · Pioneer: 2 unbanned", in the language `t` speaks; the formats keep their names.
export function banSummary(changes: readonly BanChange[], t: Translate): string {
  return changes
    .map((change) => {
      const parts: string[] = [];
      const count = (n: number, one: TranslationKey, many: TranslationKey) => t(n === 1 ? one : many, { n });
      if (change.added.length > 0) parts.push(count(change.added.length, "pulses.banned", "pulses.bannedPlural"));
      if (change.removed.length > 0) parts.push(count(change.removed.length, "pulses.unbanned", "pulses.unbannedPlural"));
      return t("pulses.banFormat", { format: FORMAT_LABEL[change.format], changes: parts.join(", ") });
    })
    .join(" · ");
}

// One text per set of changes, the same however the bundle orders its lists: what the alert is
// remembered by.
export function banSignature(changes: readonly BanChange[]): string {
  return changes
    .map((change) => {
      const added = change.added.map((b) => normalizeBanName(b.name)).sort().join(",");
      const removed = change.removed.map(normalizeBanName).sort().join(",");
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

// The alert for changes of the ban lists, in the language `t` speaks.
export function banAlert(changes: readonly BanChange[], t: Translate): { title: string; body: string } {
  return { title: t("pulses.banTitle"), body: t("alerts.banBody", { summary: banSummary(changes, t) }) };
}

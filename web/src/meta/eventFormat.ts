// The format of a game event id ("Traditional_Ladder", "Historic_Play", "QuickDraft_FDN_20260101").

export type EventFormat = "standard" | "pioneer" | "historic" | "alchemy" | "timeless" | "brawl" | "limited" | "unknown";
export type MetaFormat = "standard" | "pioneer";

// Whether `word` is one whole underscore-separated part of the id.
function hasPart(id: string, word: string): boolean {
  return id.split("_").includes(word);
}

// The format an event id belongs to, by the words it contains (first match wins).
export function eventFormat(eventId: unknown): EventFormat {
  const id = typeof eventId === "string" ? eventId.trim().toLowerCase() : "";
  if (id === "" || id === "unknown") return "unknown";
  if (id.includes("brawl")) return "brawl";
  if (id.includes("draft") || id.includes("sealed")) return "limited";
  if (id.includes("timeless")) return "timeless";
  if (id.includes("alchemy")) return "alchemy";
  if (id.includes("historic")) return "historic";
  if (id.includes("pioneer") || id.includes("explorer")) return "pioneer";
  if (id.includes("standard") || hasPart(id, "ladder") || hasPart(id, "play")) return "standard";
  return "unknown";
}

const LABELS: Record<string, string> = {
  standard: "Standard",
  pioneer: "Explorer",
  historic: "Historic",
  alchemy: "Alchemy",
  timeless: "Timeless",
  brawl: "Brawl",
  limited: "Limited",
};

// The name players know a format by in the game ("Explorer" for Pioneer).
export function formatLabel(format: string): string {
  return Object.prototype.hasOwnProperty.call(LABELS, format) ? LABELS[format] : "Unknown";
}

// "standard" or "pioneer" when the event belongs to one of them, else undefined.
export function trackedFormatOf(eventId: unknown): MetaFormat | undefined {
  const format = eventFormat(eventId);
  return format === "standard" || format === "pioneer" ? format : undefined;
}

// The meta format of an event: its tracked format; the fallback when the event's format is unknown;
// undefined for any other format.
export function metaFormatOr(eventId: unknown, fallback?: MetaFormat): MetaFormat | undefined {
  const format = eventFormat(eventId);
  if (format === "standard" || format === "pioneer") return format;
  return format === "unknown" ? fallback : undefined;
}

// True when the event belongs to a known format that the meta feed does not track.
export function isUntrackedFormat(eventId: unknown): boolean {
  const format = eventFormat(eventId);
  return format !== "unknown" && format !== "standard" && format !== "pioneer";
}

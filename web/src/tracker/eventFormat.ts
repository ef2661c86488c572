// The game format of an event id, read from its name.
import { memoByText } from "./memo";

export type EventFormat = "standard" | "pioneer" | "historic" | "alchemy" | "timeless" | "brawl" | "limited" | "unknown";

const WHOLE_PART = (word: string) => new RegExp(`(^|_)${word}(_|$)`);
const LADDER = WHOLE_PART("ladder");
const PLAY = WHOLE_PART("play");

const formatOfText = memoByText(readFormat);

// The format of a game event id; "unknown" when the name says nothing.
export function eventFormat(eventId: string): EventFormat {
  return formatOfText(String(eventId ?? ""));
}

function readFormat(eventId: string): EventFormat {
  const trimmed = eventId.trim();
  if (trimmed === "" || trimmed.toLowerCase() === "unknown") return "unknown";
  const id = trimmed.toLowerCase();
  if (id.includes("brawl")) return "brawl";
  if (id.includes("draft") || id.includes("sealed")) return "limited";
  if (id.includes("timeless")) return "timeless";
  if (id.includes("alchemy")) return "alchemy";
  if (id.includes("historic")) return "historic";
  if (id.includes("pioneer") || id.includes("explorer")) return "pioneer";
  if (id.includes("standard") || LADDER.test(id) || PLAY.test(id)) return "standard";
  return "unknown";
}

const FORMAT_LABELS: Record<EventFormat, string> = {
  standard: "Standard",
  pioneer: "Explorer",
  historic: "Historic",
  alchemy: "Alchemy",
  timeless: "Timeless",
  brawl: "Brawl",
  limited: "Limited",
  unknown: "Unknown",
};

// The display label of a format; the pioneer card pool is played on Arena as Explorer.
export function formatLabel(format: EventFormat | string): string {
  return Object.hasOwn(FORMAT_LABELS, format) ? FORMAT_LABELS[format as EventFormat] : "Unknown";
}

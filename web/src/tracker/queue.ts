// Queue names of the game's event ids, as the pages show them.
import { memoByText } from "./memo";

const BO3_TOKENS = new Set(["trad", "bo3", "bestof3"]);
const DROPPED_TOKENS = new Set(["trad", "bo1", "bo3", "bestof1", "bestof3"]);

const EXACT_LABELS = new Map<string, string>([
  ["Ladder", "Standard Ranked"],
  ["Traditional_Ladder", "Standard Ranked · Bo3"],
  ["Play", "Play"],
  ["Traditional_Play", "Play · Bo3"],
  ["Brawl", "Brawl"],
  ["Unknown", "Unknown queue"],
]);

// True for best-of-three event ids: "traditional" anywhere, or a trad/bo3/bestof3 token (any case).
export function isBestOfThreeEvent(eventId: string): boolean {
  const lower = String(eventId).toLowerCase();
  if (lower.includes("traditional")) return true;
  return lower.split("_").some((token) => BO3_TOKENS.has(token));
}

const labelOfText = memoByText(readLabel);

// The label of a queue, for example "Historic Ranked · Bo3" for Traditional_Historic_Ladder.
export function queueLabel(eventId: string): string {
  return labelOfText(String(eventId));
}

function readLabel(id: string): string {
  const exact = EXACT_LABELS.get(id);
  if (exact !== undefined) return exact;
  let tokens = id
    .split("_")
    .filter((t) => t !== "" && t !== "Traditional" && !DROPPED_TOKENS.has(t.toLowerCase()))
    .map((t) => (t === "EarlyAccess" ? "Early Access" : t));
  let suffix = "";
  if (tokens.includes("Ladder")) {
    tokens = tokens.filter((t) => t !== "Ladder");
    suffix = "Ranked";
  } else if (tokens.includes("Play")) {
    tokens = tokens.filter((t) => t !== "Play");
    suffix = "Play";
  }
  let label = [...tokens, suffix].join(" ").trim();
  if (label === "") label = id;
  return isBestOfThreeEvent(id) ? `${label} · Bo3` : label;
}

const rankedOfText = memoByText((id: string) => id.trim().toLowerCase().split("_").includes("ladder"));

// True when the trimmed id has "ladder" as a whole "_"-separated token (any case).
export function isRankedQueue(eventId: string): boolean {
  return rankedOfText(String(eventId));
}

export type QueueKind = "unknown" | "ranked" | "unranked";

// The kind of a queue: unknown for an empty or "Unknown" id, ranked or unranked otherwise.
export function queueKind(eventId: string): QueueKind {
  const id = String(eventId);
  if (id === "" || id === "Unknown") return "unknown";
  return isRankedQueue(id) ? "ranked" : "unranked";
}

// "Ranked", "Unranked" or null for an unknown queue.
export function queueKindLabel(kind: QueueKind): string | null {
  return kind === "ranked" ? "Ranked" : kind === "unranked" ? "Unranked" : null;
}

// Doubles for the card cache tests: a card-data service answering from a table of card objects in the
// service's own shape, and a local storage kept in a map.
import type { FetchLike } from "../../site/siteFetch";
import type { CardStorage } from "./cardStorage";

export const FABLE_ID = "aec5d380-d354-4750-931a-6c91853e2edc";

// A card object as the service's lookup by game card id answers it.
export function serviceCard(arenaId: number, over: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    object: "card",
    id: `00000000-0000-4000-8000-${String(arenaId).padStart(12, "0")}`,
    arena_id: arenaId,
    name: `Card ${arenaId}`,
    mana_cost: "{1}{W}",
    cmc: 2,
    type_line: "Creature — Human Soldier",
    color_identity: ["W"],
    ...over,
  };
}

export type ServiceAnswer = Record<string, unknown> | number | { status: number; body?: string; headers?: Record<string, string> } | Error;

export interface ServiceDouble {
  fetch: FetchLike;
  calls: string[];
  // Answers by game card id; a number is a bare status, an Error a network failure; ids not listed are 404.
  answers: Map<number, ServiceAnswer>;
}

export function serviceDouble(answers: Record<number, ServiceAnswer> = {}): ServiceDouble {
  const double: ServiceDouble = {
    calls: [],
    answers: new Map(Object.entries(answers).map(([k, v]) => [Number(k), v])),
    fetch: async (url) => {
      double.calls.push(url);
      const id = Number(/\/cards\/arena\/(\d+)$/.exec(url)?.[1]);
      const answer = double.answers.get(id) ?? 404;
      if (answer instanceof Error) throw answer;
      if (typeof answer === "number") return new Response(JSON.stringify({ object: "error", status: answer }), { status: answer });
      if ("status" in answer && typeof answer.status === "number" && !("object" in answer)) {
        const a = answer as { status: number; body?: string; headers?: Record<string, string> };
        return new Response(a.body ?? "", { status: a.status, headers: a.headers });
      }
      return new Response(JSON.stringify(answer), { status: 200, headers: { "content-type": "application/json" } });
    },
  };
  return double;
}

export interface MemoryStorage extends CardStorage {
  map: Map<string, string>;
  writes: string[];
}

export function memoryStorage(initial: Record<string, string> = {}, full = false): MemoryStorage {
  const map = new Map(Object.entries(initial));
  const s: MemoryStorage = {
    map,
    writes: [],
    read: (key) => map.get(key) ?? null,
    write: (key, text) => {
      s.writes.push(key);
      if (full) throw new DOMException("quota exceeded", "QuotaExceededError");
      map.set(key, text);
      return true;
    },
  };
  return s;
}

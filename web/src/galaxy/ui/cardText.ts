// A card's rules text from the card-data service ("/cards/{id}"), one request at a time: asking for
// another card aborts the one in flight. Only real answers are kept: the text of a found card, and
// "none" for a card the service does not know (404). An aborted request, a network failure, a busy
// service (429) or a server error (5xx) keeps nothing, so the next look at that card asks again —
// otherwise browsing quickly past a card would leave it without text for the rest of the visit.

export interface CardFace {
  name: string;
  typeLine: string;
  manaCost: string;
  oracleText: string;
  flavorText: string;
}

export type CardTextResult =
  | { kind: "text"; faces: CardFace[] }
  | { kind: "none" }
  | { kind: "failed"; reason: string }
  | { kind: "aborted" };

const text = (v: unknown): string => (typeof v === "string" ? v : "");

function faceOf(v: unknown): CardFace | null {
  if (typeof v !== "object" || v === null) return null;
  const o = v as Record<string, unknown>;
  return { name: text(o.name), typeLine: text(o.type_line), manaCost: text(o.mana_cost), oracleText: text(o.oracle_text), flavorText: text(o.flavor_text) };
}

/** The faces of a card-data service answer: its own fields, or each of its `card_faces`. */
export function readCardFaces(body: unknown): CardFace[] | null {
  if (typeof body !== "object" || body === null || Array.isArray(body)) return null;
  const o = body as Record<string, unknown>;
  const own = faceOf(o);
  const faces = Array.isArray(o.card_faces) ? o.card_faces.map(faceOf).filter((f): f is CardFace => f !== null) : [];
  if (faces.length === 0) return own ? [own] : null;
  // A face without a type line of its own shows the card's.
  return faces.map((f) => ({ ...f, typeLine: f.typeLine || own?.typeLine || "" }));
}

export class CardTextSource {
  private readonly kept = new Map<string, CardFace[] | null>();
  private inFlight: AbortController | null = null;

  constructor(
    private readonly apiOrigin: string,
    private readonly fetchFn: typeof fetch = (...args) => fetch(...args),
  ) {}

  /** What is kept for a card: its faces, null for a card the service does not know, undefined when not asked yet. */
  keptFor(id: string): CardFace[] | null | undefined {
    return this.kept.get(id);
  }

  /** Loads a card's text, aborting the request in flight; a kept answer comes back without a request. */
  async load(id: string): Promise<CardTextResult> {
    const known = this.kept.get(id);
    if (known !== undefined) return known ? { kind: "text", faces: known } : { kind: "none" };
    this.inFlight?.abort();
    const controller = new AbortController();
    this.inFlight = controller;
    try {
      const response = await this.fetchFn(`${this.apiOrigin}/cards/${encodeURIComponent(id)}`, {
        signal: controller.signal,
        headers: { Accept: "application/json" },
      });
      if (response.status === 404) {
        this.kept.set(id, null);
        return { kind: "none" };
      }
      if (!response.ok) return { kind: "failed", reason: `HTTP ${response.status}` };
      const faces = readCardFaces(await response.json());
      if (!faces) return { kind: "failed", reason: "unreadable answer" };
      this.kept.set(id, faces);
      return { kind: "text", faces };
    } catch (error) {
      if (controller.signal.aborted) return { kind: "aborted" };
      return { kind: "failed", reason: error instanceof Error ? error.message : String(error) };
    } finally {
      if (this.inFlight === controller) this.inFlight = null;
    }
  }

  /** Stops the request in flight (the panel closed). */
  abort(): void {
    this.inFlight?.abort();
    this.inFlight = null;
  }
}

// Reader of the card id table (`/meta/arena-names.json`): game card id → card facts. A key that is not
// a whole non-negative number, or an entry without a name, is ignored; a plain text value is a name
// with no other facts.
import { asRecord, colorLetters, field, numberIn, text, uuid, type ColorLetter } from "./fields";

export interface ArenaCardFacts {
  name: string;
  land: boolean;
  colorIdentity?: ColorLetter[];
  cmc?: number;
  manaCost?: string;
  scryfallId?: string;
  typeLine?: string;
}

const GRP_ID = /^\d{1,10}$/;
const MAX_GRP_ID = 0xffffffff;

function readFacts(value: unknown): ArenaCardFacts | undefined {
  if (typeof value === "string") {
    const name = value.trim();
    return name === "" ? undefined : { name, land: false };
  }
  const r = asRecord(value);
  const name = r && text(field(r, "n"))?.trim();
  if (!r || !name) return undefined;
  const landFlag = field(r, "l");
  const facts: ArenaCardFacts = { name, land: landFlag === true || landFlag === 1 };
  const identity = text(field(r, "i"));
  if (identity !== undefined) facts.colorIdentity = colorLetters(identity);
  const cmc = numberIn(field(r, "c"), 0, 1_000_000);
  if (cmc !== undefined) facts.cmc = cmc;
  const cost = text(field(r, "m"));
  if (cost !== undefined) facts.manaCost = cost;
  const id = uuid(field(r, "s"));
  if (id !== undefined) facts.scryfallId = id;
  const type = text(field(r, "t"));
  if (type !== undefined) facts.typeLine = type;
  return facts;
}

// The table from any JSON object; undefined when the value is no object.
export function readCardIdTable(raw: unknown): Map<number, ArenaCardFacts> | undefined {
  const r = asRecord(raw);
  if (!r) return undefined;
  const table = new Map<number, ArenaCardFacts>();
  for (const key of Object.keys(r)) {
    const trimmed = key.trim();
    if (!GRP_ID.test(trimmed)) continue;
    const grpId = Number(trimmed);
    if (grpId > MAX_GRP_ID) continue;
    const facts = readFacts(r[key]);
    if (facts) table.set(grpId, facts);
  }
  return table;
}

// Format ids, archetype slugs and their titles, and the pair hash the cloud backup ids are made from.
import { sha256Hex } from "../shared/sha256";

const FORMAT_IDS = new Map([
  ["std", "standard"],
  ["standard", "standard"],
  ["pioneer", "pioneer"],
  ["explorer", "pioneer"],
]);

// "standard" or "pioneer" for the names of those formats (std, explorer, any case); null otherwise.
export function normaliseFormatId(text: string | null | undefined): "standard" | "pioneer" | null {
  if (typeof text !== "string") return null;
  const plain = text.trim().toLowerCase();
  const joined = plain.replace(/[\s-]+/g, "_");
  return (FORMAT_IDS.get(joined) ?? FORMAT_IDS.get(plain) ?? null) as "standard" | "pioneer" | null;
}

const SLUG_RE = /^[a-z0-9-]{1,80}$/;

// An archetype name as its slug spells it ("azorius-control"): two names of one slug are one archetype.
export function nameSlug(name: string): string {
  return String(name ?? "")
    .normalize("NFKD")
    .replace(/\p{M}/gu, "")
    .toLowerCase()
    .replace(/['’‘]/g, "")
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
}

// The slug of an archetype of Standard or Pioneer ("standard-azorius-control"); null for other formats,
// empty names or slugs that do not fit 80 characters.
export function archetypeSlug(format: string, name: string): string | null {
  const f = String(format ?? "").trim().toLowerCase();
  if (f !== "standard" && f !== "pioneer") return null;
  const part = nameSlug(name);
  if (part === "") return null;
  const slug = `${f}-${part}`;
  return SLUG_RE.test(slug) ? slug : null;
}

const UPPER_PARTS = new Set(
  "uw ub ur ug wb wr wg br bg rg wub wur wug wbr wbg wrg ubr ubg urg brg wubr wubg wurg wbrg ubrg wubrg bo1 bo3 mtg gy etb cmc".split(" "),
);

// The title of a slug: "standard-azorius-control" gives "Azorius Control".
export function slugTitle(slug: string): string {
  let parts = String(slug).split("-");
  if (parts.length > 1 && (parts[0] === "standard" || parts[0] === "pioneer")) parts = parts.slice(1);
  return parts
    .filter((p) => p !== "")
    .map((p) => {
      if (UPPER_PARTS.has(p)) return p.toUpperCase();
      if (/^\d[a-z]$/.test(p)) return p[0] + p[1].toUpperCase();
      return p[0].toUpperCase() + p.slice(1);
    })
    .join(" ");
}

// The lower-case hexadecimal SHA-256 of "{a}:{b}" in UTF-8.
export const pairHashOf = (a: string, b: string): string => sha256Hex(`${a}:${b}`);

export async function pairHash(a: string, b: string): Promise<string> {
  return pairHashOf(a, b);
}

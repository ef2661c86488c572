// A small meta feed for the palette and card-index tests: two formats, both boards, one deck without a
// rank, markup and right-to-left text in names.
import { readMetaBundle } from "../meta/bundleReader";
import type { MetaBundle } from "../meta/bundleTypes";
import { normalizeMetaBundle } from "../meta/metaModel";

type RawDeck = { name: string; format: string; mode: string; rank?: number; archetype?: string; main: [number, string][]; side?: [number, string][] };

export function paletteBundle(decks: Record<string, RawDeck>): MetaBundle {
  const ids = (format: string, mode: string) => Object.entries(decks).filter(([, d]) => d.format === format && d.mode === mode).map(([id]) => id);
  const raw = {
    date: "2026-10-11",
    formats: ["standard", "pioneer"].map((id) => ({ id, name: id === "standard" ? "Standard" : "Pioneer", bo1DeckIds: ids(id, "bo1"), bo3DeckIds: ids(id, "bo3") })),
    decks: Object.fromEntries(
      Object.entries(decks).map(([id, d]) => [
        id,
        {
          name: d.name,
          format: d.format,
          mode: d.mode,
          rank: d.rank,
          archetype: d.archetype ?? d.name,
          colors: [],
          mainboard: d.main.map(([count, name]) => ({ count, name })),
          sideboard: (d.side ?? []).map(([count, name]) => ({ count, name })),
        },
      ]),
    ),
  };
  const bundle = readMetaBundle(raw);
  if (!bundle) throw new Error("the palette fixture is no bundle");
  return normalizeMetaBundle(bundle);
}

// Mana costs as card data writes them: braced symbols such as "{2}{W/U}{B/P}". Every reader of a cost
// splits it here and keeps its own view of the symbols (pips, colours, mana value).

// The text inside each pair of braces, in order and as written ("{2}{w/u}{}" gives "2", "w/u", "");
// text outside braces is skipped, and a brace inside a symbol starts the next one.
export function costGroups(cost: string): string[] {
  return Array.from(cost.matchAll(/\{([^{}]*)\}/g), (m) => m[1] ?? "");
}

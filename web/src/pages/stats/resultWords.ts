// The words of match results; any other result text reads "?".
const WORDS = new Map([
  ["win", "Win"],
  ["loss", "Loss"],
  ["draw", "Draw"],
]);

export const resultWord = (result: string): string => WORDS.get(result) ?? "?";

// The class suffix of a result: the result itself, or "unknown" for any other text.
export const resultClass = (result: string): string => (WORDS.has(result) ? result : "unknown");

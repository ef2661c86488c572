// The key that card names are compared by: the front face only, trimmed, lower-cased, typographic
// apostrophes made straight and runs of white space made one space.
export function cardNameKey(name: string): string {
  const front = name.split("//")[0];
  return front.trim().toLowerCase().replace(/\u2019/g, "'").replace(/\s+/g, " ");
}

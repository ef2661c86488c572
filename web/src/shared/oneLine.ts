// A name on one line: line breaks (the next-line control too) and runs of blanks become one blank,
// ends trimmed. Feed names and names written into import text both go through it.
export function oneLine(value: string): string {
  return isOneLine(value) ? value : value.replace(/[\s\u0085]+/g, " ").trim();
}

// True when the only blanks are single spaces between other characters (checked by hand: the feed
// holds tens of thousands of names). Any character at or below a space, or beyond ASCII, counts as a
// possible blank and takes the slow road.
function isOneLine(value: string): boolean {
  const n = value.length;
  if (n === 0) return true;
  let previousSpace = true;
  for (let i = 0; i < n; i++) {
    const c = value.charCodeAt(i);
    if (c === 0x20) {
      if (previousSpace) return false;
      previousSpace = true;
    } else if (c < 0x20 || c > 0x7e) {
      return false;
    } else {
      previousSpace = false;
    }
  }
  return !previousSpace;
}

// A bounded memo of a pure function of one text: the tracker's texts (ranks, event ids) repeat across
// thousands of matches, and reading each anew costs more than looking it up.
export function memoByText<T>(fn: (text: string) => T, limit = 4096): (text: string) => T {
  const cache = new Map<string, T>();
  return (text: string) => {
    const hit = cache.get(text);
    if (hit !== undefined || cache.has(text)) return hit as T;
    const value = fn(text);
    if (cache.size >= limit) cache.clear();
    cache.set(text, value);
    return value;
  };
}

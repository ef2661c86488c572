// A seeded random source (SplitMix32-style), so one seed gives the same catalogue on every machine.
export function randomSource(seed) {
  let state = (Number(seed) >>> 0) ^ 0x9e3779b9;
  const next = () => {
    state = (state + 0x9e3779b9) >>> 0;
    let z = state;
    z = Math.imul(z ^ (z >>> 16), 0x85ebca6b) >>> 0;
    z = Math.imul(z ^ (z >>> 13), 0xc2b2ae35) >>> 0;
    z = (z ^ (z >>> 16)) >>> 0;
    return z / 4294967296;
  };
  const source = {
    next,
    int: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)),
    pick: (list) => list[Math.floor(next() * list.length)],
    chance: (p) => next() < p,
    // An index of `weights`, each chosen in proportion to its weight.
    weighted(weights) {
      let total = 0;
      for (const w of weights) total += w;
      let r = next() * total;
      for (let i = 0; i < weights.length; i++) {
        r -= weights[i];
        if (r < 0) return i;
      }
      return weights.length - 1;
    },
    // A picker of indexes of `weights` like `weighted`, by binary search over the running sums; given
    // `from`, it picks among the indexes from there on.
    picker(weights) {
      const sums = new Float64Array(weights.length);
      let total = 0;
      weights.forEach((w, i) => (sums[i] = total += w));
      return (from = 0) => {
        const base = from > 0 ? sums[from - 1] : 0;
        const r = base + next() * (total - base);
        let lo = from;
        let hi = sums.length - 1;
        while (lo < hi) {
          const mid = (lo + hi) >> 1;
          if (sums[mid] > r) hi = mid;
          else lo = mid + 1;
        }
        return lo;
      };
    },
    // A random version-4 id text.
    uuid() {
      const hex = [];
      for (let i = 0; i < 16; i++) hex.push(Math.floor(next() * 256));
      hex[6] = (hex[6] & 0x0f) | 0x40;
      hex[8] = (hex[8] & 0x3f) | 0x80;
      const h = hex.map((b) => b.toString(16).padStart(2, "0")).join("");
      return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
    },
  };
  return source;
}

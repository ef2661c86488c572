function pieces(version: string): number[] {
  const text = String(version ?? "").replace(/^[vV]/, "");
  return text.split(".").map((piece) => {
    const digits = /^\d+/.exec(piece);
    return digits ? Number.parseInt(digits[0], 10) : 0;
  });
}

// True when version `a` is newer than `b`: one leading "v" ignored, dot-separated pieces compared as
// decimal integers (a piece without leading digits, or a missing one, counts 0).
export function isNewerVersion(a: string, b: string): boolean {
  const pa = pieces(a);
  const pb = pieces(b);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const x = pa[i] ?? 0;
    const y = pb[i] ?? 0;
    if (x !== y) return x > y;
  }
  return false;
}

// A version as written after a "v" the page adds itself: "v3.10.0" from the feed prints as "3.10.0", so
// the banner never says "vv3.10.0".
export function bareVersion(version: string): string {
  return String(version ?? "").trim().replace(/^[vV](?=\d)/, "");
}

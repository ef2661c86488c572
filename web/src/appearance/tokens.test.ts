// The token sheet as shipped: every skin sets all eighteen tokens in dark and light, the values the
// skins are known by are exact, and the colours stay readable where the pages put them.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { SKINS } from "./skins";

const TOKENS = [
  "ink-950", "ink-900", "ink-850", "ink-800", "ink-700", "ink-600",
  "gold-500", "gold-400", "gold-300", "gold-200",
  "azure-500", "azure-400", "azure-300",
  "foam", "muted", "good", "fair", "poor",
] as const;
// ink-600 is the border shade; text sits on the other five.
const SURFACES = ["ink-950", "ink-900", "ink-850", "ink-800", "ink-700"] as const;

const sheet = readFileSync(new URL("./tokens.css", import.meta.url), "utf8");

// Every rule of the sheet: its selector and its custom properties.
function rules(css: string): Map<string, Record<string, string>> {
  const out = new Map<string, Record<string, string>>();
  const body = css.replace(/\/\*[\s\S]*?\*\//g, "");
  for (const m of body.matchAll(/([^{}]+)\{([^}]*)\}/g)) {
    const selector = m[1]!.trim();
    const props: Record<string, string> = {};
    for (const d of m[2]!.matchAll(/--([\w-]+)\s*:\s*([^;]+);/g)) props[d[1]!] = d[2]!.trim();
    expect(out.has(selector), `one rule for ${selector}`).toBe(false);
    out.set(selector, props);
  }
  return out;
}

const sheetRules = rules(sheet);
const rule = (selector: string) => sheetRules.get(selector) ?? {};
const colours = (props: Record<string, string>) =>
  Object.fromEntries(Object.entries(props).filter(([k]) => k.startsWith("color-")).map(([k, v]) => [k.slice(6), v]));

// The tokens a page sees for a skin and theme, as the cascade resolves them.
function resolved(skin: string, theme: "dark" | "light"): Record<string, string> {
  const layers = [rule(":root")];
  if (theme === "light") layers.push(rule(':root[data-theme="light"]'));
  if (skin !== "classic") {
    layers.push(rule(":root[data-skin]"), rule(`:root[data-skin="${skin}"]`));
    if (theme === "light") layers.push(rule(`:root[data-theme="light"][data-skin="${skin}"]`));
  }
  const merged: Record<string, string> = Object.assign({}, ...layers);
  return Object.fromEntries(Object.entries(merged).map(([k, v]) => [k.replace(/^color-/, ""), v]));
}

function luminance(hex: string): number {
  let h = hex.replace("#", "");
  if (h.length === 3) h = [...h].map((c) => c + c).join("");
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16) / 255).map((c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
  return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
}
function contrast(a: string, b: string): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi! + 0.05) / (lo! + 0.05);
}

const OTHER_SKINS = SKINS.filter((s) => s.id !== "classic").map((s) => s.id);
const PAIRS = SKINS.flatMap((s) => (["dark", "light"] as const).map((theme) => [s.id, theme] as const));

describe("the token sheet", () => {
  it("keeps the classic values as the base", () => {
    expect(colours(rule(":root"))).toMatchObject({ "ink-950": "#07080c", "ink-800": "#151822", "gold-400": "#e4c06a", foam: "#e8eaf0", good: "#34d399" });
    expect(colours(rule(':root[data-theme="light"]'))).toMatchObject({ "ink-800": "#fff", "gold-300": "#8a6a24", "gold-200": "#6b521c", good: "#059669", fair: "#b45309", poor: "#dc2626" });
    for (const selector of [":root", ':root[data-theme="light"]']) expect(Object.keys(colours(rule(selector)))).toEqual([...TOKENS]);
  });

  it.each(OTHER_SKINS)("%s sets all eighteen tokens for dark and for light, and nothing more", (skin) => {
    expect(Object.keys(colours(rule(`:root[data-skin="${skin}"]`)))).toEqual([...TOKENS]);
    expect(Object.keys(colours(rule(`:root[data-theme="light"][data-skin="${skin}"]`)))).toEqual([...TOKENS]);
  });

  it("has rules only for the skins there are", () => {
    const named = [...sheetRules.keys()].flatMap((s) => [...s.matchAll(/data-skin="([^"]+)"/g)].map((m) => m[1]));
    expect(new Set(named)).toEqual(new Set(OTHER_SKINS));
  });

  // dark: ink-950, ink-800, gold-500, gold-400, azure-400, foam, muted, fair; light: ink-950, gold-500, gold-400, azure-400, foam
  const telling: Record<string, [string[], string[]]> = {
    chandra: [["#120605", "#2a1410", "#e85d04", "#ff7a1a", "#ea580c", "#fff1e6", "#c4a090", "#fbbf24"], ["#fff5ef", "#c2410c", "#ea580c", "#ef4444", "#1c0a06"]],
    teferi: [["#050a12", "#122030", "#5b9fd4", "#7ec8ff", "#60a5fa", "#eef6ff", "#8aa4c0", "#fbbf24"], ["#eef4fb", "#2563eb", "#3b82f6", "#0ea5e9", "#0c1929"]],
    liliana: [["#0a0610", "#1e1230", "#9333ea", "#a855f7", "#e879f9", "#f5e9ff", "#a890b8", "#e879f9"], ["#f6f0fb", "#7e22ce", "#9333ea", "#c026d3", "#1a0a28"]],
    ajani: [["#100e08", "#282418", "#d4a017", "#f0c040", "#daa520", "#faf6e8", "#b0a888", "#fbbf24"], ["#faf6ec", "#b8860b", "#c9970c", "#ca8a04", "#1a1608"]],
    elspeth: [["#0a0c10", "#1c2430", "#c9a227", "#e0bc4a", "#cbd5e1", "#f8fafc", "#94a3b8", "#fbbf24"], ["#f4f5f8", "#a8871c", "#c9a227", "#94a3b8", "#0f172a"]],
    ugin: [["#080a0e", "#1a222c", "#94a3b8", "#cbd5e1", "#94a3b8", "#f8fafc", "#94a3b8", "#fbbf24"], ["#f1f3f6", "#475569", "#64748b", "#94a3b8", "#0f172a"]],
    garruk: [["#040a06", "#122618", "#3d9b4f", "#4ade80", "#a3e635", "#ecfdf5", "#8fb89a", "#fbbf24"], ["#eef7f0", "#15803d", "#16a34a", "#65a30d", "#052e16"]],
    jace: [["#050713", "#141a34", "#2563eb", "#4f8cff", "#22d3ee", "#e8f4ff", "#7a96c4", "#fbbf24"], ["#eef2fb", "#1d4ed8", "#2563eb", "#0284c7", "#0b1224"]],
    kaito: [["#05060c", "#141a28", "#0891b2", "#22d3ee", "#e879f9", "#eefcff", "#8aa0b8", "#e879f9"], ["#eef8fb", "#0e7490", "#0891b2", "#c026d3", "#0a1220"]],
    tezzeret: [["#07080b", "#1a1e28", "#b8864a", "#d4a574", "#7a9eae", "#f2f0ea", "#9aa4b0", "#d4a574"], ["#f3f1ec", "#9a6b2e", "#b8864a", "#4a6a80", "#12151a"]],
  };
  it.each(OTHER_SKINS)("%s has its telling values and the light verdict colours", (skin) => {
    const [dark, light] = telling[skin]!;
    const pick = (t: Record<string, string>, keys: string[]) => keys.map((k) => t[k]);
    expect(pick(resolved(skin, "dark"), ["ink-950", "ink-800", "gold-500", "gold-400", "azure-400", "foam", "muted", "fair"])).toEqual(dark);
    const l = resolved(skin, "light");
    expect(pick(l, ["ink-950", "gold-500", "gold-400", "azure-400", "foam"])).toEqual(light);
    expect(l["ink-800"]).toBe("#fff");
    expect(l.good).toBe("#047857");
    expect(l.fair).toBe(skin === "liliana" || skin === "kaito" ? "#a21caf" : "#b45309");
    const poor: Record<string, string> = { chandra: "#b91c1c", liliana: "#be123c", kaito: "#be123c" };
    expect(l.poor).toBe(poor[skin] ?? "#dc2626");
  });

  it.each(PAIRS)("%s %s: text reads on every surface, verdicts on panels, light accents on white", (skin, theme) => {
    const t = resolved(skin, theme);
    const failures: string[] = [];
    const need = (what: string, fg: string, bg: string, min: number) => {
      const ratio = contrast(fg, bg);
      if (ratio < min) failures.push(`${what} ${fg} on ${bg}: ${ratio.toFixed(2)}`);
    };
    for (const surface of SURFACES) {
      need("foam", t.foam!, t[surface]!, 4.5);
      need("muted", t.muted!, t[surface]!, 4.5);
    }
    for (const verdict of ["good", "fair", "poor"]) need(verdict, t[verdict]!, t["ink-800"]!, 3);
    if (theme === "light") for (const accent of ["gold-300", "gold-200"]) need(accent, t[accent]!, "#fff", 4.5);
    expect(failures).toEqual([]);
  });

  it.each(PAIRS)("%s %s glows at the skin's strength", (skin, theme) => {
    const t = resolved(skin, theme);
    const expected = skin !== "classic" ? ["14%", "10%"] : theme === "dark" ? ["12%", "10%"] : ["10%", "8%"];
    expect([t["glow-gold"], t["glow-azure"]]).toEqual(expected);
  });
});

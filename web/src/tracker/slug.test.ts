import { describe, expect, it } from "vitest";
import { archetypeSlug, normaliseFormatId, pairHash, slugTitle } from "./slug";

describe("slugs", () => {
  it.each([
    ["Standard", "Azorius Control", "standard-azorius-control"],
    ["Pioneer", "Lotus Field Combo!", "pioneer-lotus-field-combo"],
    ["standard", "Jeskai Ascendancy’s Élan", "standard-jeskai-ascendancys-elan"],
    ["Historic", "Anything", null],
    ["standard", "!!!", null],
    ["standard", "x".repeat(80), null],
  ])("%s / %s", (format, name, slug) => {
    expect(archetypeSlug(format, name)).toBe(slug);
  });

  it.each([
    ["standard-azorius-control", "Azorius Control"],
    ["pioneer-lotus-field-combo", "Lotus Field Combo"],
    ["standard-4c-ub-legends", "4C UB Legends"],
    ["standard", "Standard"],
  ])("title of %s", (slug, title) => {
    expect(slugTitle(slug)).toBe(title);
  });

  it.each([
    ["Std", "standard"],
    [" explorer ", "pioneer"],
    ["Pioneer", "pioneer"],
    ["historic", null],
  ])("format id of %j", (text, id) => {
    expect(normaliseFormatId(text)).toBe(id);
  });

  it("hashes a pair as SHA-256 of a:b", async () => {
    expect(await pairHash("", "")).toBe("e7ac0786668e0ff0f02b62bd04f45ff636fd82db63b1104601c975dc005f3a67");
    const { createHash } = await import("node:crypto");
    expect(await pairHash("ü", "m:1")).toBe(createHash("sha256").update("ü:m:1", "utf8").digest("hex"));
  });
});

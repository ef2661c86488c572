import { describe, expect, it } from "vitest";
import { cardImageUrl, imageChoice } from "./cardImages";
import { pipClass } from "./pips";

const ID = "aec5d380-d354-4750-931a-6c91853e2edc";

describe("card image URLs", () => {
  it.each<[unknown, string, unknown, string | undefined]>([
    [ID, "art_crop", undefined, `https://cards.scryfall.io/art_crop/front/a/e/${ID}.jpg`],
    [ID, "art_crop", "1783910866", `https://cards.scryfall.io/art_crop/front/a/e/${ID}.jpg?1783910866`],
    [ID, "normal", 1783910866, `https://cards.scryfall.io/normal/front/a/e/${ID}.jpg?1783910866`],
    [ID, "small", "12&x=1", `https://cards.scryfall.io/small/front/a/e/${ID}.jpg`],
    [ID.toUpperCase(), "normal", undefined, `https://cards.scryfall.io/normal/front/a/e/${ID}.jpg`],
    ["../../evil", "normal", undefined, undefined],
    [`${ID}/../x`, "normal", undefined, undefined],
    [42, "normal", undefined, undefined],
  ])("%j at %s, version %j", (id, size, version, url) => {
    expect(cardImageUrl(id, size as "normal", version)).toBe(url);
  });
});

describe("image choice from a service record", () => {
  const uris = (tag: string) => ({
    small: `https://cards.scryfall.io/small/${tag}.jpg`,
    normal: `https://cards.scryfall.io/normal/${tag}.jpg`,
    art_crop: `https://cards.scryfall.io/art/${tag}.jpg`,
  });

  it("uses the record's images, else the first face's, else the second face's", () => {
    expect(imageChoice({ image_uris: uris("own"), card_faces: [{ image_uris: uris("f1") }] }, "normal")).toContain("/own");
    expect(imageChoice({ card_faces: [{ image_uris: uris("f1") }, { image_uris: uris("f2") }] }, "normal")).toContain("/f1");
    expect(imageChoice({ card_faces: [{ name: "front" }, { image_uris: uris("f2") }] }, "art_crop")).toBe("https://cards.scryfall.io/art/f2.jpg");
    expect(imageChoice({ card_faces: [] }, "normal")).toBeNull();
  });

  it.each<[string, Record<string, string>, string | null]>([
    ["art_crop", { normal: "https://c.scryfall.io/n.jpg", small: "https://c.scryfall.io/s.jpg" }, "https://c.scryfall.io/n.jpg"],
    ["small", { large: "https://c.scryfall.io/l.jpg" }, null],
    ["large", { large: "https://c.scryfall.io/l.jpg", small: "https://c.scryfall.io/s.jpg" }, "https://c.scryfall.io/l.jpg"],
    ["normal", { normal: "javascript:alert(1)", small: "https://evil.example/s.jpg" }, null],
    ["normal", { normal: "https://user@cards.scryfall.io.evil.net/x.jpg" }, null],
  ])("at %s from %j", (size, images, url) => {
    expect(imageChoice({ image_uris: images }, size as "normal")).toBe(url);
  });
});

describe("colour pips", () => {
  it.each([
    ["W", "pip-w"],
    ["U", "pip-u"],
    ["B", "pip-b"],
    ["R", "pip-r"],
    ["G", "pip-g"],
    ["C", "pip-c"],
    ["w", "pip-c"],
    [undefined, "pip-c"],
  ])("%s → %s", (letter, cls) => {
    expect(pipClass(letter)).toBe(cls);
  });
});

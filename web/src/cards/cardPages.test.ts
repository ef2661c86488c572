import { describe, expect, it } from "vitest";
import { cardNameSearchUrl, cardPageUrl, secureImage, webLink } from "./cardPages";

describe("card-site pages and feed links", () => {
  it("builds a card's page only from a card id, and searches an exact name", () => {
    expect(cardPageUrl("AEC5D380-D354-4750-931A-6C91853E2EDC")).toBe("https://scryfall.com/card/aec5d380-d354-4750-931a-6c91853e2edc");
    expect(cardPageUrl("../../admin")).toBeUndefined();
    expect(cardNameSearchUrl("Up the Beanstalk")).toBe("https://scryfall.com/search?q=!%22Up%20the%20Beanstalk%22");
  });

  it.each<[string, string | undefined, string | undefined]>([
    ["https://scryfall.com/sets/zqa", "https://scryfall.com/sets/zqa", "https://scryfall.com/sets/zqa"],
    ["http://mythicspoiler.com/zqa/x.html", "http://mythicspoiler.com/zqa/x.html", undefined],
    ["javascript:alert(1)", undefined, undefined],
    ["file:///etc/passwd", undefined, undefined],
    ["data:image/png;base64,AAAA", undefined, undefined],
    ["/relative/page", undefined, undefined],
    ["", undefined, undefined],
  ])("%s opens as %s and shows as an image as %s", (url, link, image) => {
    expect(webLink(url)).toBe(link);
    expect(secureImage(url)).toBe(image);
  });
});

import { describe, expect, it } from "vitest";
import { CARD_SITE_ORIGIN, cardNameSearchUrl, cardPageOrSearch, cardPageUrl, secureImage, webLink } from "./cardPages";

describe("card-site pages and feed links", () => {
  it("lie on the card-data site's https origin", () => {
    expect(CARD_SITE_ORIGIN).toBe("https://scryfall.com");
  });

  it("builds a card's page only from a card id, and searches an exact name", () => {
    expect(cardPageUrl("AEC5D380-D354-4750-931A-6C91853E2EDC")).toBe("https://scryfall.com/card/aec5d380-d354-4750-931a-6c91853e2edc");
    expect(cardPageUrl("../../admin")).toBeUndefined();
    expect(cardNameSearchUrl("Up the Beanstalk")).toBe("https://scryfall.com/search?q=!%22Up%20the%20Beanstalk%22");
  });

  it.each([
    ["a card id opens its page", "Any", "0000579F-7B35-4ED3-B44C-DB2A538066FE", "/card/0000579f-7b35-4ed3-b44c-db2a538066fe"],
    ["no id: the exact-name search", "Up the Beanstalk", undefined, "/search?q=!%22Up%20the%20Beanstalk%22"],
    ["an id that is no card id: the search of the trimmed name", " Fable // Reflection ", "../../admin", "/search?q=!%22Fable%20%2F%2F%20Reflection%22"],
    ["a name with a query in it stays in the query", "A&b=c#d", undefined, "/search?q=!%22A%26b%3Dc%23d%22"],
  ])("page or search: %s", (_what, name, id, path) => {
    expect(cardPageOrSearch(name, id)).toBe(`${CARD_SITE_ORIGIN}${path}`);
  });

  it("has no page or search for a blank name without an id", () => {
    expect(cardPageOrSearch("  ")).toBeUndefined();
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

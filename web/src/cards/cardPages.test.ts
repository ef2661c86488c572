import { describe, expect, it } from "vitest";
import { cardPageUrl } from "./cardPages";
import { CARD_SITE_ORIGIN } from "./cardHosts";

describe("card pages on the service's site", () => {
  it("lie on an https origin of the build settings", () => {
    expect(CARD_SITE_ORIGIN).toMatch(/^https:\/\/[a-z0-9.-]+$/);
  });

  it.each([
    ["a card id opens its page", "Any", "0000579F-7B35-4ED3-B44C-DB2A538066FE", "/card/0000579f-7b35-4ed3-b44c-db2a538066fe"],
    ["no id: the exact-name search", "Up the Beanstalk", undefined, "/search?q=!%22Up%20the%20Beanstalk%22"],
    ["an id that is no card id: the search", " Fable // Reflection ", "../../admin", "/search?q=!%22Fable%20%2F%2F%20Reflection%22"],
    ["a name with a query in it stays in the query", "A&b=c#d", undefined, "/search?q=!%22A%26b%3Dc%23d%22"],
  ])("%s", (_what, name, id, path) => {
    expect(cardPageUrl(name, id)).toBe(`${CARD_SITE_ORIGIN}${path}`);
  });

  it("has no page for a blank name without an id", () => {
    expect(cardPageUrl("  ")).toBeUndefined();
  });
});

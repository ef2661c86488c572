import { describe, expect, it } from "vitest";
import { routeOf } from "./routes";

describe("routeOf", () => {
  it.each([
    ["#/overlay", "overlay"],
    ["#/overlay?demo", "overlay"],
    ["#/toast", "toast"],
    ["#/toast?demo&move", "toast"],
    ["#/presence-menu", "presence-menu"],
    ["#/presence", "presence"],
    ["#/presence?x=1", "presence"],
    ["#/overlayx", "main"],
    ["#/overlay/", "main"],
    ["#/PRESENCE", "main"],
    ["#/presence-menux", "main"],
    ["#/%6Fverlay", "main"],
    ["#overlay", "main"],
    ["/overlay", "main"],
    ["", "main"],
    ["#/", "main"],
    [`#/${"overlay".repeat(2000)}`, "main"],
  ])("%s opens %s", (hash, route) => {
    expect(routeOf(hash)).toBe(route);
  });
});

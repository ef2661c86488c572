import { afterEach, describe, expect, it, vi } from "vitest";
import { tinyUniverse, id } from "../data/testCatalogue.test-helpers";
import { MAX_CARD_ENTRIES, WRITE_DELAY_MS, applyQuery, keepQueryWritten, queryOf, readQuery } from "./query";
import { GalaxyStore } from "./store";

const u = tinyUniverse([
  ...(await import("../data/testCatalogue.test-helpers")).PRINTINGS,
  { id: id(15), name: "Bad, Name", set: "khm", oracle: "bad-name", colorIdentity: "B", types: ["sorcery"] },
  { id: id(16), name: "Plus + Minus", set: "khm", oracle: "plus", colorIdentity: "W", types: ["instant"] },
]);
const oracleOf = (name: string) => u.oraclesNamed(name);
const names = (oracles?: Set<number>) => [...(oracles ?? [])].map((o) => u.nameOfOracle(o)).sort();

afterEach(() => vi.useRealTimers());

describe("readQuery", () => {
  it.each<[string, string, string[], string[]]>([
    ["two names, the first a split card with its encoded ' // '", "?shell=play&cards=Fire%20%2F%2F%20Ice,Lightning%20Bolt", ["Fire // Ice", "Lightning Bolt"], []],
    ["'+' as a blank and an encoded '+'", "?cards=Lightning+Bolt,Plus%20%2B%20Minus", ["Lightning Bolt", "Plus + Minus"], []],
    ["a name with a comma, encoded", "?cards=Bad%2C%20Name", ["Bad, Name"], []],
    ["an entry matching nothing split again at its commas", "?cards=Opt%2CCounterspell%2C%20Sol%20Ring", ["Counterspell", "Sol Ring"], []],
    ["a printing id", `?cards=${id(2).toUpperCase()}`, ["Lightning Bolt"], []],
    ["empty entries skipped", "?cards=,,Counterspell,", ["Counterspell"], []],
    ["a bad escape read as it stands", "?cards=%zz,Counterspell", ["Counterspell"], []],
    ["nothing matching", "?cards=Nothing%20Here,%zz", [], ["[zqv] no cards matched ?cards="]],
  ])("cards: %s", (_, search, want, warnings) => {
    const r = readQuery(search, u);
    expect(names(r.oracles)).toEqual(want);
    expect(r.warnings).toEqual(warnings);
  });

  it("reads a long list up to its bound, with a warning", () => {
    const r = readQuery(`?cards=${Array(MAX_CARD_ENTRIES + 5).fill("Counterspell").join(",")}`, u);
    expect(names(r.oracles)).toEqual(["Counterspell"]);
    expect(r.warnings).toEqual([`[zqv] ?cards= lists ${MAX_CARD_ENTRIES + 5} cards; the first ${MAX_CARD_ENTRIES} are read`]);
  });

  it.each<[string, object, string[]]>([
    ["?layout=timeline&shell=play", { layout: "timeline", shell: "play" }, []],
    ["?layout=spiral&shell=maybe", {}, []],
    [`?card=${id(3)}`, { card: 2 }, []],
    ["?card=abc", {}, ["[zqv] no card matches ?card=abc"]],
    ["?set=M10", { set: 2 }, []],
    ["?set=zzz", {}, ["[zqv] no set matches ?set=zzz"]],
  ])("%s", (search, fields, warnings) => {
    const { warnings: got, oracles, ...rest } = readQuery(search, u);
    expect(rest).toEqual(fields);
    expect(oracles).toBeUndefined();
    expect(got).toEqual(warnings);
  });
});

describe("applyQuery", () => {
  it.each<[string, string, number]>([
    ["a set alone gives the sets layout", "?set=m10", 0],
    ["a set with a layout keeps the layout", "?set=m10&layout=timeline", 0],
    ["an unknown set leaves the layout and warns", "?set=zzz", 1],
  ])("%s", (_, search, warned) => {
    const store = new GalaxyStore();
    const warn = vi.fn();
    applyQuery(readQuery(search, u), store, warn);
    expect(store.state.layout).toBe(search.includes("timeline") ? "timeline" : search.includes("zzz") ? "galaxy" : "sets");
    expect(warn).toHaveBeenCalledTimes(warned);
    expect(store.state.filter.sets.size).toBe(warned ? 0 : 1);
  });

  it("filters and lights the cards named, selects a card and enters the play shell without the intro", () => {
    const store = new GalaxyStore();
    applyQuery(readQuery(`?shell=play&card=${id(6)}&cards=Counterspell,Opt`, u), store, () => {});
    expect(names(store.state.filter.oracles)).toEqual(["Counterspell"]);
    expect(names(store.state.highlightOracles)).toEqual(["Counterspell"]);
    expect(store.state.selected).toBe(5);
    expect(store.state.shell).toBe("play");
    expect(store.state.cameraCue).toEqual({ kind: "skip-cinematic" });
  });
});

describe("the written query", () => {
  it.each<[string, (s: GalaxyStore) => void, boolean, string]>([
    ["the plain view", () => {}, false, ""],
    ["a shell the address named", (s) => s.set("shell", "play"), true, "shell=play"],
    ["a selection", (s) => s.set("selected", 0), false, `card=${id(1)}`],
    ["one set names the layout too, so reading it back keeps the galaxy", (s) => s.patchFilter({ sets: new Set([2]) }), false, "set=m10&layout=galaxy"],
    ["two sets give neither", (s) => s.patchFilter({ sets: new Set([1, 2]) }), false, ""],
    ["another layout", (s) => s.set("layout", "price"), false, "layout=price"],
    ["filtered cards by name", (s) => s.patchFilter({ oracles: new Set([...oracleOf("Fire // Ice"), ...oracleOf("Bad, Name")]) }), false, "cards=Fire%20%2F%2F%20Ice,Bad%2C%20Name"],
  ])("%s", (_, change, withShell, want) => {
    const store = new GalaxyStore();
    change(store);
    expect(queryOf(store, u, withShell)).toBe(want);
  });

  it("reads back as the view it was written from", () => {
    const store = new GalaxyStore();
    store.patchFilter({ oracles: new Set([...oracleOf("Fire // Ice"), ...oracleOf("Plus + Minus"), ...oracleOf("Bad, Name")]) });
    const again = readQuery(`?${queryOf(store, u, false)}`, u);
    expect(names(again.oracles)).toEqual(["Bad, Name", "Fire // Ice", "Plus + Minus"]);
  });

  it("replaces the address once, 250 ms after the last of several changes began", () => {
    vi.useFakeTimers();
    const replaceState = vi.fn();
    const win = { location: { pathname: "/glimmerfen/", hash: "#x" }, history: { state: null, replaceState } } as unknown as Window;
    const store = new GalaxyStore();
    const stop = keepQueryWritten(win, store, u, true);
    store.set("shell", "play");
    store.set("layout", "sets");
    vi.advanceTimersByTime(WRITE_DELAY_MS - 1);
    expect(replaceState).not.toHaveBeenCalled();
    store.set("selected", 0);
    vi.advanceTimersByTime(1);
    expect(replaceState).toHaveBeenCalledTimes(1);
    expect(replaceState).toHaveBeenCalledWith(null, "", `/glimmerfen/?shell=play&card=${id(1)}&layout=sets#x`);
    stop();
    store.set("layout", "galaxy");
    vi.advanceTimersByTime(WRITE_DELAY_MS);
    expect(replaceState).toHaveBeenCalledTimes(1);
  });
});

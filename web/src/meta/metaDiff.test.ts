import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage, type MemoryStorage } from "../testing/memoryStorage";
import { readValidMetaBundle } from "./bundleReader";
import type { MetaBundle } from "./bundleTypes";
import {
  computeMetaDiff,
  metaMoverSignature,
  metaMoverSummary,
  moverAlreadyNotified,
  recordMoverNotified,
  saveMetaSnapshot,
  type BoardChange,
} from "./metaDiff";
import { META_LAST_DIFF_KEY, META_MOVER_NOTIFIED_KEY, META_SNAPSHOT_KEY } from "./metaKeys";
import { normalizeMetaBundle } from "./metaModel";

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
});

// A bundle whose boards are given as deck names (the ids are the names).
function bundle(date: string, boards: Record<string, { bo1: string[]; bo3?: string[] }>): MetaBundle {
  const decks: Record<string, unknown> = {};
  const formats = Object.entries(boards).map(([id, b]) => {
    for (const name of [...b.bo1, ...(b.bo3 ?? [])]) decks[name] = { name, format: id };
    return { id, name: id.toUpperCase(), bo1DeckIds: b.bo1, bo3DeckIds: b.bo3 ?? [] };
  });
  return normalizeMetaBundle(readValidMetaBundle({ date, formats, decks })!);
}

describe("meta diff", () => {
  it("has no changes and writes nothing without a snapshot", () => {
    expect(computeMetaDiff(bundle("2026-10-11", { standard: { bo1: ["A", "B"] } }))).toEqual({ previousDate: null, changes: [] });
    expect(storage.getItem(META_LAST_DIFF_KEY)).toBeNull();
  });

  it("finds risers, fallers, entries and exits against the previous day's boards", () => {
    saveMetaSnapshot(bundle("2026-10-10", { standard: { bo1: ["A", "B", "C", "D"], bo3: ["X"] }, pioneer: { bo1: ["P"] } }));
    const today = bundle("2026-10-11", { standard: { bo1: ["C", "A", "B", "E"], bo3: ["X"] }, alchemy: { bo1: ["Q"] } });
    const diff = computeMetaDiff(today);
    expect(diff).toEqual({
      previousDate: "2026-10-10",
      changes: [{ formatId: "standard", formatName: "STANDARD", mode: "bo1", rose: ["C"], fell: ["A", "B"], entered: ["E"], left: ["D"] }],
    });
    // Reopening on the same meta day shows the same diff, read back from storage.
    saveMetaSnapshot(today);
    expect(computeMetaDiff(today)).toEqual(diff);
  });

  it("never names the bundle's own day as the previous day", () => {
    const today = bundle("2026-10-11", { standard: { bo1: ["A", "B"] } });
    saveMetaSnapshot(today);
    expect(computeMetaDiff(today)).toEqual({ previousDate: null, changes: [] });
    // A day whose board did not move keeps the day it was compared with.
    saveMetaSnapshot(bundle("2026-10-10", { standard: { bo1: ["A", "B"] } }));
    storage.removeItem(META_SNAPSHOT_KEY);
    saveMetaSnapshot(bundle("2026-10-10", { standard: { bo1: ["A", "B"] } }));
    expect(computeMetaDiff(today)).toEqual({ previousDate: "2026-10-10", changes: [] });
    saveMetaSnapshot(today);
    expect(computeMetaDiff(today)).toEqual({ previousDate: "2026-10-10", changes: [] });
  });

  it("compares whole id lists, not only the eight shown", () => {
    const ten = Array.from({ length: 10 }, (_, i) => `D${i}`);
    saveMetaSnapshot(bundle("2026-10-10", { standard: { bo1: ten } }));
    const moved = [...ten.slice(0, 8), "D9", "D8"];
    expect(computeMetaDiff(bundle("2026-10-11", { standard: { bo1: moved } })).changes[0]).toMatchObject({ rose: ["D9"], fell: ["D8"] });
  });

  it("gives an earlier day's bundle no changes and keeps the newer snapshot and stored diff", () => {
    saveMetaSnapshot(bundle("2026-10-10", { standard: { bo1: ["A", "B"] } }));
    const today = bundle("2026-10-11", { standard: { bo1: ["B", "A"] } });
    const diff = computeMetaDiff(today);
    saveMetaSnapshot(today);
    const snapshot = storage.getItem(META_SNAPSHOT_KEY);
    const stored = storage.getItem(META_LAST_DIFF_KEY);

    const lagging = bundle("2026-10-10", { standard: { bo1: ["A", "B"] } });
    expect(computeMetaDiff(lagging)).toEqual({ previousDate: null, changes: [] });
    saveMetaSnapshot(lagging);
    expect(storage.getItem(META_SNAPSHOT_KEY)).toBe(snapshot);
    expect(storage.getItem(META_LAST_DIFF_KEY)).toBe(stored);
    expect(computeMetaDiff(today)).toEqual(diff);
  });

  it("reads an unreadable stored snapshot or diff as absent", () => {
    storage.setItem(META_SNAPSHOT_KEY, "{not json");
    storage.setItem(META_LAST_DIFF_KEY, JSON.stringify({ forDate: "2026-10-11", changes: "lots" }));
    expect(computeMetaDiff(bundle("2026-10-11", { standard: { bo1: ["A"] } }))).toEqual({ previousDate: null, changes: [] });
  });
});

const change = (formatId: string, mode: "bo1" | "bo3", rose: string[], entered: string[]): BoardChange => ({
  formatId,
  formatName: formatId === "standard" ? "Standard" : "Pioneer",
  mode,
  rose,
  fell: [],
  entered,
  left: [],
});

describe("movers alert", () => {
  it("summarises up to three boards, a riser before a newcomer", () => {
    const changes = [
      change("standard", "bo1", ["Izzet"], ["Boros"]),
      change("standard", "bo3", [], []),
      change("standard", "bo3", [], ["Gruul"]),
      change("pioneer", "bo1", ["Rakdos"], []),
      change("pioneer", "bo3", ["Azorius"], []),
    ];
    expect(metaMoverSummary(changes)).toBe("Izzet (Standard BO1, rising) · Gruul (Standard BO3, new) · Rakdos (Pioneer BO1, rising)");
    expect(metaMoverSignature("2026-10-11", changes.slice(0, 1))).toBe("2026-10-11|standard:bo1:↑Izzet|standard:bo1:+Boros");
    expect(metaMoverSummary([change("standard", "bo1", [], [])])).toBe("");
  });

  it("alerts once per signature and keeps the forty most recent", () => {
    expect(moverAlreadyNotified("unknown")).toBe(true);
    expect(moverAlreadyNotified("")).toBe(true);
    for (let i = 0; i < 45; i++) recordMoverNotified(`sig-${i}`);
    recordMoverNotified("sig-44");
    const stored = JSON.parse(storage.getItem(META_MOVER_NOTIFIED_KEY)!) as string[];
    expect(stored).toHaveLength(40);
    expect(stored[0]).toBe("sig-5");
    expect(moverAlreadyNotified("sig-4")).toBe(false);
    expect(moverAlreadyNotified("sig-44")).toBe(true);
  });

  it("drops stored entries that are not text", () => {
    storage.setItem(META_MOVER_NOTIFIED_KEY, JSON.stringify([1, null, "a"]));
    recordMoverNotified("b");
    expect(JSON.parse(storage.getItem(META_MOVER_NOTIFIED_KEY)!)).toEqual(["a", "b"]);
  });
});

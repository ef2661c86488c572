// How long the pages wait for a downloaded bundle to become a board, and for the Events list.
// Run with `npx vitest bench --run`.
import { bench, describe } from "vitest";
import { buildSiteFixture, LARGE_SITE_PRESET } from "../testing/siteFixture";
import { readTournament, readValidMetaBundle } from "./bundleReader";
import type { Tournament } from "./bundleTypes";
import { parseFeedText } from "./feedBody";
import { normalizeMetaBundle } from "./metaModel";
import { isAllowedResultLink } from "./resultLinks";
import { recentTournaments } from "./tournaments";

const large = buildSiteFixture(LARGE_SITE_PRESET).files.get("/meta/latest.json")!;
const small = buildSiteFixture({ seed: 70, days: 0, offMetaPerFormat: 19 }).files.get("/meta/latest.json")!;
const sizes = [large, small].map((text) => `${Object.keys((JSON.parse(text) as { decks: object }).decks).length} decks, ${(text.length / 1e6).toFixed(2)} MB`);

const events: Tournament[] = [];
const raw = (JSON.parse(buildSiteFixture({ ...LARGE_SITE_PRESET, tournaments: 5000 }).files.get("/meta/latest.json")!) as { tournaments: unknown[] }).tournaments;
for (const item of raw) {
  const t = readTournament(item);
  if (t) events.push(t);
}
const now = Date.UTC(2026, 9, 11, 12);

const toBoard = (text: string) => {
  const bundle = readValidMetaBundle(parseFeedText(text));
  if (!bundle) throw new Error("fixture bundle is not valid");
  return normalizeMetaBundle(bundle);
};

describe(`read, validate and normalise (${sizes[0]})`, () => {
  bench(
    "1,000-deck bundle",
    () => {
      toBoard(large);
    },
    { iterations: 40, time: 4000 },
  );
});

describe(`read, validate and normalise (${sizes[1]})`, () => {
  bench("70-deck bundle", () => {
    toBoard(small);
  });
});

describe(`filter and sort ${events.length} tournaments`, () => {
  bench("recent, linked, newest first", () => {
    recentTournaments(events, { nowMs: now, isAllowedLink: isAllowedResultLink });
  });
  bench("one format and platform", () => {
    recentTournaments(events, { nowMs: now, isAllowedLink: isAllowedResultLink, format: "pioneer", platform: "mtgo" });
  });
});

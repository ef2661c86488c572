// Bundles of a generated site as the meta pages see them, for page tests.
import { readMetaBundle } from "../meta/bundleReader";
import type { MetaBundle } from "../meta/bundleTypes";
import { normalizeMetaBundle } from "../meta/metaModel";
import { readSetsBundle, type SetsBundle } from "../meta/setsReader";
import type { SiteFixture } from "./siteFixture";

// The normalised bundle of a fixture's file ("/meta/latest.json" by default).
export function fixtureBundle(fixture: SiteFixture, path = "/meta/latest.json"): MetaBundle {
  const raw = fixture.files.get(path);
  if (raw === undefined) throw new Error(`the fixture has no ${path}`);
  const bundle = readMetaBundle(JSON.parse(raw));
  if (!bundle) throw new Error(`the fixture's ${path} is no bundle`);
  return normalizeMetaBundle(bundle);
}

// The fixture's sets bundle, read as the sets feed reads it.
export function fixtureSets(fixture: SiteFixture): SetsBundle {
  const sets = readSetsBundle(JSON.parse(fixture.files.get("/meta/sets.json")!));
  if (!sets) throw new Error("the fixture's sets bundle is unreadable");
  return sets;
}

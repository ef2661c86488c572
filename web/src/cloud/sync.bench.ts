// @vitest-environment happy-dom
// A sync with nothing new over 50,000 matches: the shared rows are all past the watermark, the deck set
// is unchanged, and every match is in the backup already (its 50,000 ids read back in 50 ranges and
// compared with the matches' backup ids). The figure is page time: the backend answers at once.
import { bench, describe } from "vitest";
import { generatedHistory } from "../testing/matches";
import { installCloudDouble } from "../testing/cloudDouble";
import { installFakeShell } from "../testing/fakeShell";
import { backupIdsFor } from "./backupRows";
import { writeDeckSyncMark, writeWatermark } from "./marks";
import { deckRows, deckSignature } from "./sharedRows";
import { backupMatches, uploadDecks, uploadNewMatches } from "./sync";

const USER = { id: "11111111-1111-4111-8111-111111111111", email: "bench@example.test" };
const matches = generatedHistory(50_000);

const shell = installFakeShell();
const double = installCloudDouble(shell);
double.signIn(USER);
const ids = [...(await backupIdsFor(USER.id, matches)).values()].sort();
// The backend's answers, made once: the bench times the page, not the stand-in backend.
const pages = Array.from({ length: Math.ceil(ids.length / 1000) + 1 }, (_, p) => JSON.stringify(ids.slice(p * 1000, p * 1000 + 1000).map((id) => ({ match_id: id }))));
double.on("GET", "/rest/v1/profiles", { json: [{ cloud_enabled: true }] });
double.on("GET", "/rest/v1/match_backup", (req) => ({
  text: pages[Number(req.query.get("offset") ?? 0) / 1000] ?? "[]",
  headers: { "content-type": "application/json" },
}));
writeWatermark(USER.id, Math.max(...matches.map((m) => m.endedAt)));
writeDeckSyncMark(USER.id, deckSignature(deckRows(USER.id, matches, [])));

describe("a sync with nothing new over 50,000 matches", () => {
  bench(
    "shared rows, decks and backup, each finding nothing to send",
    async () => {
      const shared = await uploadNewMatches({ matches, decks: [], oppArchetypeFor: () => null });
      const decks = await uploadDecks({ matches, decks: [] });
      const backedUp = await backupMatches({ matches });
      if (shared.attempted !== 0 || decks.uploaded !== 0 || backedUp.pending !== 0) throw new Error("the sync found something to send");
    },
    { iterations: 5, warmupIterations: 1 },
  );
});

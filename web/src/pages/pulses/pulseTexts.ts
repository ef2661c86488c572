// The texts of the two pulse strips on the Decks page, as pure functions of the news they show.
import type { Translate } from "../../i18n";
import { banChangeCount, banNamesPreview, banSummary, type BanChange } from "../../sets/banDiff";
import { isEstimated, type SetPulse } from "../../sets/setsModel";

// What a set's pulse says of its stage: today, tomorrow, within n days (each with its estimated
// wording) or spoiling.
export function setPulseStatus(pulse: SetPulse, t: Translate): string {
  const estimated = isEstimated(pulse.arenaConfidence);
  switch (pulse.kind) {
    case "arena_today":
      return t(estimated ? "pulses.arenaTodayEst" : "pulses.arenaToday");
    case "arena_tomorrow":
      return t(estimated ? "pulses.arenaTomorrowEst" : "pulses.arenaTomorrow");
    case "arena_soon":
      return t(estimated ? "pulses.arenaInEst" : "pulses.arenaIn", { n: pulse.arenaIn ?? 0 });
    default:
      return t("pulses.spoilersLive");
  }
}

// The parts after the status, each to be joined with " · ": the new cards of every set (else the
// pulse's own spoiled count), then how many more sets have a pulse.
export function setPulseExtras(first: SetPulse, pulses: readonly SetPulse[], newTotal: number, t: Translate): string[] {
  const extras: string[] = [];
  if (newTotal > 0) extras.push(t(newTotal === 1 ? "pulses.newCard" : "pulses.newCards", { n: newTotal }));
  else if (first.spoiledCount > 0) extras.push(t("pulses.spoiled", { n: first.spoiledCount }));
  const more = pulses.length - 1;
  if (more > 0) extras.push(t(more === 1 ? "pulses.moreSet" : "pulses.moreSets", { n: more }));
  return extras;
}

// The ban pulse's line: the summary, then " — " and the first names, "…" when there are more.
export function banPulseLine(changes: readonly BanChange[], t: Translate): string {
  const summary = banSummary(changes, t);
  const preview = banNamesPreview(changes);
  if (preview.length === 0) return summary;
  const more = banChangeCount(changes) > preview.length ? "…" : "";
  return `${summary} — ${preview.join(", ")}${more}`;
}

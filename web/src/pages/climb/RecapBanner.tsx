// The banner of a closed season at the top of the Climb page, with its climb card.
import { useState } from "react";
import { standardShareOptions } from "../../share/delivery";
import { ShareMenu } from "../../share/ShareMenu";
import { percentLabel } from "../../tracker/records";
import { seasonLabel } from "../../tracker/time";
import { recapSeason, type SeasonSummary } from "./climbModel";
import { shareClimb } from "./climbShare";
import { addSeason, readSeasonList, recapFigures, RECAP_DISMISSED_KEY } from "./seasonRecap";

export function RecapBanner({ summaries, now }: { summaries: readonly SeasonSummary[]; now: number }) {
  const [dismissed, setDismissed] = useState(() => new Set(readSeasonList(RECAP_DISMISSED_KEY)));
  const season = recapSeason(summaries, dismissed, now);
  if (!season) return null;
  const label = seasonLabel(season.seasonKey, now);
  const dismiss = () => {
    addSeason(RECAP_DISMISSED_KEY, season.seasonKey);
    setDismissed((d) => new Set(d).add(season.seasonKey));
  };
  return (
    <section className="panel climb-recap" data-season={season.seasonKey}>
      <div>
        <p className="eyebrow">Season closed</p>
        <h3>{`${label} recap ready · ${season.rate !== null ? percentLabel(season.rate) : `${season.wins}–${season.losses}`}`}</h3>
        <p className="muted">{recapFigures(season)}</p>
      </div>
      <div className="climb-recap__actions">
        <ShareMenu
          label={`Share ${label}`}
          hint="Climb story PNG — save, Discord, or X"
          options={standardShareOptions(label)}
          look="primary"
          onPick={(id) => shareClimb(id, season.seasonKey, now)}
        />
        <button type="button" className="btn btn--ghost btn--small" onClick={dismiss}>
          Dismiss
        </button>
      </div>
    </section>
  );
}

// The Climb page: the ranked ladder as a story by deck.
import { useEffect, useMemo, useState } from "react";
import { t, useLocale } from "../../i18n";
import { useAppStore } from "../../store";
import { percentLabel } from "../../tracker/records";
import { rankLabel } from "../../tracker/rank";
import { relativeTime, seasonLabel } from "../../tracker/time";
import { standardShareOptions } from "../../share/delivery";
import { ShareMenu } from "../../share/ShareMenu";
import { OnboardingCard } from "../health/OnboardingCard";
import { CountUp } from "../stats/CountUp";
import { climbFilter, climbModel, climbSeasons, seasonSummaries, type ClimbModel } from "./climbModel";
import { ClimbPath, DeckClimbList, PreviousSeason, RecentForm, stepCount } from "./ClimbLists";
import { FriendsBoard } from "./FriendsBoard";
import { RankChart } from "./RankChart";
import { RecapBanner } from "./RecapBanner";
import { shareClimb } from "./climbShare";
import "../stats/stats.css";
import "./climb.css";

const CLOCK_MS = 60_000;

function Tiles({ model, now }: { model: ClimbModel; now: number }) {
  const { current, peak, record, nextStep, matchesToNext, pace } = model;
  const mythic = current?.rank.tier === "Mythic";
  const estimate = mythic ? "∞" : matchesToNext !== null ? `~${matchesToNext}` : "—";
  const label = mythic ? "Mythic — no next step" : nextStep ? `Matches to ${nextStep}` : "Matches to next rank";
  const fromHistory = pace.source === "history" && nextStep !== null;
  const estimateTip = mythic
    ? "Mythic has no fixed next step"
    : nextStep === null
      ? "Need a current rank stamp to estimate"
      : pace.source === "history"
        ? `Rough estimate to ${nextStep} from your own rank samples`
        : `Rough estimate to ${nextStep} (default pace)`;
  const currentLabel = current ? rankLabel(current.rank) : null;
  return (
    <div className="climb-tiles">
      <div className="tile" title={current ? `Latest rank stamp: ${currentLabel} · ${relativeTime(current.at, now)}` : "Arena only stamps rank on some matches"}>
        <div className="tile__value">{currentLabel ?? "—"}</div>
        <div className="tile__label">{current ? `Current · ${relativeTime(current.at, now)}` : "Current"}</div>
      </div>
      <div className="tile" title={peak ? `Highest rank in this filter: ${rankLabel(peak.rank)}` : "No peak yet"}>
        <div className="tile__value">{peak ? rankLabel(peak.rank) : "—"}</div>
        <div className="tile__label">Peak in range</div>
      </div>
      <div className="tile" title={record.rate !== null ? `Season record ${record.wins}W–${record.losses}L · ${percentLabel(record.rate)}` : "No decided games in this range"}>
        <div className="tile__value">{record.rate !== null ? <CountUp value={Math.round(record.rate * 100)} suffix="%" /> : "—"}</div>
        <div className="tile__label">{`Season WR · ${record.wins}W ${record.losses}L`}</div>
      </div>
      <div className="tile" title={estimateTip}>
        <div className="tile__value">{estimate}</div>
        <div className="tile__label">
          {label}
          {fromHistory ? " · from your climb" : ""}
        </div>
      </div>
    </div>
  );
}

function pathSummary(model: ClimbModel): string {
  const start = model.start ? rankLabel(model.start.rank) : "—";
  let text = `Started at ${start}`;
  if (model.samples.length > 1) {
    const gain = model.gain;
    text += ` · ${model.samples.length} rank samples · ${gain >= 0 ? "up" : "down"} ${stepCount(Math.abs(gain))}`;
  }
  const k = model.stretches.length;
  if (k > 0) text += ` · ${k} deck ${k === 1 ? "stretch" : "stretches"}`;
  return text;
}

export default function ClimbPage() {
  useLocale();
  const matches = useAppStore((s) => s.trackerMatches);
  const focus = useAppStore((s) => s.climbFocusDeckKey);
  const openStatsDeck = useAppStore((s) => s.openStatsDeck);
  const [chosen, setChosen] = useState<string | null>(null);
  const [now, setNow] = useState(Date.now);
  const [hovered, setHovered] = useState<string | null>(null);
  const [pinned, setPinned] = useState<string | null>(null);

  useEffect(() => {
    void useAppStore.getState().refreshTracker();
    const timer = setInterval(() => setNow(Date.now()), CLOCK_MS);
    return () => clearInterval(timer);
  }, []);

  // The deck detail's "Climb path" names a deck: it is the one singled out in the chart and the lists.
  useEffect(() => {
    if (focus === null) return;
    setPinned(focus);
    useAppStore.getState().clearClimbFocus();
  }, [focus]);

  const summaries = useMemo(() => seasonSummaries(matches), [matches]);
  // The clock's tick changes the model only when it changes the filter in force (a new month): a
  // long history's all-time model is not made again every minute.
  const filter = climbFilter(chosen, climbSeasons(matches), now);
  const model = useMemo(() => climbModel(matches, filter, now, summaries), [matches, filter, summaries]);
  const highlighted = hovered ?? pinned;

  if (matches.length === 0) {
    return (
      <section className="climb-page">
        <p className="eyebrow">{t("climb.eyebrow")}</p>
        <h2>Climb with a deck story</h2>
        <p className="muted">
          See which list carried each stretch of the ladder — then open that deck in My Stats with one click. Rank graph, peak vs current, and games-to-next-rank from your own history.
        </p>
        <OnboardingCard />
      </section>
    );
  }

  const range = model.filter;
  const shareDetail = "this season range";
  return (
    <section className="climb-page">
      <RecapBanner summaries={summaries} now={now} />
      <header className="climb-head">
        <div>
          <p className="eyebrow">{t("climb.eyebrow")}</p>
          <h2>Rank path by deck</h2>
          <p className="muted">Hover the curve for rank + deck. Click a stretch or deck row to open My Stats for that list.</p>
        </div>
        <ShareMenu
          label="Share climb story"
          hint="Rank path card — save, Discord paste, or post on X"
          options={standardShareOptions(shareDetail)}
          onPick={(id) => shareClimb(id, range, now)}
        />
      </header>
      {model.seasons.length > 1 ? (
        <div className="chip-row climb-seasons" role="group" aria-label="Season">
          {model.seasons.map((key) => (
            <button
              key={key}
              type="button"
              className={`chip${range === key ? " chip--active" : ""}`}
              aria-pressed={range === key}
              title={`Show climb for ${seasonLabel(key, now)}`}
              onClick={() => setChosen(key)}
            >
              {seasonLabel(key, now)}
            </button>
          ))}
          <button type="button" className={`chip${range === "all" ? " chip--active" : ""}`} aria-pressed={range === "all"} title="Show climb across all seasons" onClick={() => setChosen("all")}>
            All time
          </button>
        </div>
      ) : null}
      <Tiles model={model} now={now} />
      <FriendsBoard seasonOrdinal={model.seasonOrdinal} />
      <section className="panel climb-rank">
        <h3>Rank over time</h3>
        <RankChart samples={model.samples} highlighted={highlighted} onOpenDeck={openStatsDeck} />
        <p className="muted small climb-rank__summary">{pathSummary(model)}</p>
      </section>
      <ClimbPath model={model} now={now} highlighted={highlighted} onHover={setHovered} onOpenDeck={openStatsDeck} />
      <RecentForm model={model} onOpenDeck={openStatsDeck} />
      {range !== "all" ? <PreviousSeason model={model} now={now} /> : null}
      <DeckClimbList rows={model.deckRows} highlighted={highlighted} onHover={setHovered} onOpenDeck={openStatsDeck} />
    </section>
  );
}

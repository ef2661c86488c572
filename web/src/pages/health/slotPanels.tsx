// The tracker's onboarding as the meta pages place it: on the Decks page the full card with its health
// line while the tracker still needs setting up, on a deck's page the compact card under "Your record".
import { useMemo } from "react";
import { useAppStore } from "../../store";
import { onboardingNeeded } from "../../tracker/health";
import { taggedOpponentCount } from "../../tracker/localTables";
import { OnboardingCard } from "./OnboardingCard";

export function DailyTrackerOnboarding() {
  const status = useAppStore((s) => s.trackerStatus);
  const count = useAppStore((s) => s.trackerMatches.length);
  // Matchup notes change only with the matches they describe.
  const tagged = useMemo(() => taggedOpponentCount(), [count]);
  if (!onboardingNeeded(status, count, tagged)) return null;
  return <OnboardingCard />;
}

export function DeckTrackerOnboarding() {
  return <OnboardingCard compact withHealthLine={false} />;
}

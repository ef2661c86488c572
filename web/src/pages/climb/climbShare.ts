// The climb card of a range, from the pick to its destination.
import { useAppStore } from "../../store";
import { shareCard } from "../../share/shareCard";
import { climbCardCaption, climbCardData, climbFileName, climbLabel, NO_SEASON_MATCHES, renderClimbCard } from "../../share/cards/climbCard";

// Shares the climb card of a range ("all" or a season key).
export function shareClimb(destination: string, range: string, now: number) {
  const matches = useAppStore.getState().trackerMatches;
  const data = climbCardData(matches, range, now);
  return shareCard(
    destination,
    () => (data.games === 0 ? Promise.reject(new Error(NO_SEASON_MATCHES)) : renderClimbCard(data)),
    climbFileName(range, now),
    climbCardCaption(data, climbLabel(range, now)),
  );
}


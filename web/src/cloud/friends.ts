// Friends' shared records for the league table on the Climb page. Without a configured cloud and a
// signed-in user there are no lines.

export interface FriendLine {
  userId: string;
  name: string;
  handle: string | null;
  isMe: boolean;
  matches: number;
  wins: number;
  losses: number;
  bestRank: string | null;
  lastMatch: number | null;
}

// The friends' lines for a season ordinal, or for all time with null; empty on any failure.
export async function friendLines(season: number | null): Promise<FriendLine[]> {
  void season;
  return [];
}

// A line's win rate, or null without decided matches.
export function winrateOf(line: Pick<FriendLine, "wins" | "losses">): number | null {
  const decided = line.wins + line.losses;
  return decided > 0 ? line.wins / decided : null;
}

// Most wins first, then the better win rate (none as 0), then fewer losses, then by name.
export function rankFriends(lines: readonly FriendLine[]): FriendLine[] {
  return [...lines].sort(
    (a, b) =>
      b.wins - a.wins ||
      (winrateOf(b) ?? 0) - (winrateOf(a) ?? 0) ||
      a.losses - b.losses ||
      a.name.localeCompare(b.name),
  );
}

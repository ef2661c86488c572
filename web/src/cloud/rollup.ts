// The community's matchup numbers from the hosted backend's roll-up. Without a configured cloud there
// is nothing to read, and every failure is an empty answer: the pages then show the player's own
// record alone.

// Rows of the roll-up table of one format and best-of, as the backend answers them. Pages read them
// through `readRollupRows`, which keeps only rows it can count on.
export async function fetchRollup(format: string, bestOf: 1 | 3): Promise<unknown[]> {
  void format;
  void bestOf;
  return [];
}

// Friend codes and the friends' league: an 8-character code two players swap to compare what each
// chose to share. Every call needs the configured cloud and a signed-in user; reads answer none or an
// empty list otherwise.
import { getCurrentUser, getSupabase } from "./auth";
import { cloudConfigured } from "./config";
import { FRIEND_CODE_RE, friendLineOf, normalizeFriendCode, type FriendLine } from "./friendRanking";

export * from "./friendRanking";

export const INVALID_CODE = "That doesn't look like a friend code — 8 letters and numbers.";
export const NO_SUCH_CODE = "No one is using that code.";
export const OWN_CODE = "That's your own code.";

async function ready() {
  if (!cloudConfigured()) return null;
  const user = await getCurrentUser();
  return user ? getSupabase() : null;
}

function messageOf(error: unknown): string {
  return error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string" ? (error as { message: string }).message : "";
}

export async function myFriendCode(regenerate = false): Promise<string | null> {
  const sb = await ready();
  if (!sb) return null;
  const { data, error } = await sb.rpc("my_friend_code", { regenerate });
  if (error) throw new Error(messageOf(error) || "Could not get your code.");
  return typeof data === "string" ? data : null;
}

export async function addFriendByCode(code: string): Promise<void> {
  const normal = normalizeFriendCode(code);
  if (!FRIEND_CODE_RE.test(normal)) throw new Error(INVALID_CODE);
  const sb = await ready();
  if (!sb) throw new Error("Sign in first.");
  const { error } = await sb.rpc("add_friend_by_code", { code: normal });
  if (!error) return;
  const message = messageOf(error);
  if (/no such code|no_data_found/i.test(message)) throw new Error(NO_SUCH_CODE);
  if (/your own code/i.test(message)) throw new Error(OWN_CODE);
  throw new Error(message || "Could not add that code.");
}

export async function removeFriend(userId: string): Promise<boolean> {
  const sb = await ready();
  if (!sb) return false;
  const { data, error } = await sb.rpc("remove_friend", { friend: userId });
  if (error) throw new Error(messageOf(error) || "Could not remove that friend.");
  return data === true;
}

// The user's own line and their friends', over one season (its ordinal) or all time (null).
export async function friendLines(season: number | null): Promise<FriendLine[]> {
  try {
    const sb = await ready();
    if (!sb) return [];
    const { data, error } = await sb.rpc("friend_lines", { season: typeof season === "number" && Number.isFinite(season) ? season : null });
    if (error || !Array.isArray(data)) return [];
    return data.flatMap((row) => {
      const line = friendLineOf(row);
      return line ? [line] : [];
    });
  } catch {
    return [];
  }
}

// The public side of the account: a profile page on the product site under a handle the user claims,
// an optional display name, and decks published to that page. The pages themselves are the site's;
// the program only builds their links.
import { getCurrentUser, getSupabase } from "./auth";
import { cloudConfigured } from "./config";

export const RESERVED_HANDLES: readonly string[] = [
  "admin", "root", "api", "www", "app", "support", "help", "about", "settings", "login", "signin", "signup",
  "account", "marrowlight", "mlg", "official", "staff", "mod", "moderator", "system", "null", "undefined", "u",
];
export const HANDLE_RE = /^[a-z0-9][a-z0-9_-]{1,22}[a-z0-9]$/;

export interface ProfileSettings {
  handle: string | null;
  profilePublic: boolean;
  displayName: string | null;
}

export const SIGN_IN_FIRST = "Sign in first.";
export const HANDLE_TAKEN = "That name is already taken.";
export const PROFILE_NOT_PUBLIC = "Turn your profile page on first, then publish a deck to it.";

export function handleProblem(text: string): string | null {
  const h = String(text ?? "").trim().toLowerCase();
  if (h === "") return "Pick a name for your profile link.";
  if (h.length < 3) return "Too short — 3 characters minimum.";
  if (h.length > 24) return "Too long — 24 characters maximum.";
  if (!HANDLE_RE.test(h)) return "Use letters, numbers, hyphens or underscores, starting and ending with a letter or number.";
  if (RESERVED_HANDLES.includes(h)) return "That name is reserved. Try another.";
  return null;
}

export function displayNameProblem(text: string): string | null {
  const t = String(text ?? "").trim();
  if (t === "") return null;
  if (t.length > 40) return "Keep it under 40 characters.";
  if (/[\u0000-\u001f<>]/.test(t)) return "No angle brackets or control characters.";
  return null;
}

function messageOf(error: unknown): string {
  return error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string" ? (error as { message: string }).message : "";
}

async function signedIn() {
  if (!cloudConfigured()) return null;
  const user = await getCurrentUser();
  return user ? { sb: getSupabase(), userId: user.id } : null;
}

export async function claimHandle(text: string): Promise<string> {
  const problem = handleProblem(text);
  if (problem) throw new Error(problem);
  const who = await signedIn();
  if (!who) throw new Error(SIGN_IN_FIRST);
  const wanted = String(text).trim().toLowerCase();
  const { data, error } = await who.sb.rpc("claim_handle", { new_handle: wanted });
  if (error) {
    const message = messageOf(error);
    if (/unique|taken|duplicate/i.test(message)) throw new Error(HANDLE_TAKEN);
    throw new Error(message || "Could not save that name.");
  }
  return typeof data === "string" && data !== "" ? data : wanted;
}

export async function setDisplayName(text: string): Promise<string | null> {
  const problem = displayNameProblem(text);
  if (problem) throw new Error(problem);
  const who = await signedIn();
  if (!who) throw new Error(SIGN_IN_FIRST);
  const value = String(text ?? "").trim() || null;
  const { error } = await who.sb.from("profiles").update({ display_name: value }).eq("id", who.userId);
  if (error) throw new Error(messageOf(error) || "Could not save that name.");
  return value;
}

export async function fetchProfileSettings(): Promise<ProfileSettings | null> {
  try {
    const who = await signedIn();
    if (!who) return null;
    const { data, error } = await who.sb.from("profiles").select("handle,profile_public,display_name").eq("id", who.userId).maybeSingle();
    if (error || !data || typeof data !== "object") return null;
    const r = data as Record<string, unknown>;
    return {
      handle: typeof r.handle === "string" && r.handle !== "" ? r.handle : null,
      profilePublic: r.profile_public === true,
      displayName: typeof r.display_name === "string" && r.display_name !== "" ? r.display_name : null,
    };
  } catch {
    return null;
  }
}

export async function setProfilePublic(on: boolean): Promise<void> {
  const who = await signedIn();
  if (!who) throw new Error(SIGN_IN_FIRST);
  const { error } = await who.sb.from("profiles").update({ profile_public: on }).eq("id", who.userId);
  if (error) throw new Error(messageOf(error) || "Could not update visibility.");
}

export async function setDeckPublic(deckHash: string, makePublic: boolean, list: string | null): Promise<boolean> {
  const who = await signedIn();
  if (!who) throw new Error(SIGN_IN_FIRST);
  const text = makePublic && typeof list === "string" && list.trim() !== "" ? list.trim() : null;
  const { data, error } = await who.sb.rpc("set_deck_public", { deck_hash_in: deckHash, make_public: makePublic, list_in: text });
  if (error) {
    const message = messageOf(error);
    if (/profile is not public/i.test(message)) throw new Error(PROFILE_NOT_PUBLIC);
    throw new Error(message || "Could not update that.");
  }
  return data === true;
}

export { profileLink, publicDeckLink } from "./publicLinks";

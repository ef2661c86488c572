// The cloud account: the backend client, signing in (a provider in the system browser that comes back
// as "mlg://auth", or an e-mail code), the current user and signing out.
//
// Sign-in links carry a one-use code only, exchanged with the PKCE verifier this machine keeps: a link
// with tokens in it, which any page or program could open, signs nobody in.
import { createClient, type SupabaseClient, type User } from "@supabase/supabase-js";
import { inDesktopShell } from "../bridge/native";
import { openExternal } from "../bridge/openExternal";
import { AUTH_REDIRECT, cloudConfigured, PROJECT_URL, PUBLISHABLE_KEY, SESSION_KEY } from "./config";
import { isAuthDeepLink, parseAuthDeepLink } from "./authLinks";
import { authSessionStore, resetAuthSessionStore, type SessionStorage } from "./sessionStorage";

export type { User } from "@supabase/supabase-js";
export { isAuthDeepLink, parseAuthDeepLink } from "./authLinks";

export type SignInResult = { status: "signed-in"; user: User } | { status: "error"; message: string };
export type Provider = "google" | "discord";

let client: SupabaseClient | null = null;

export const sessionStore = (): SessionStorage => authSessionStore();

// The shared backend client, made on first use.
export function getSupabase(): SupabaseClient {
  if (!cloudConfigured()) throw new Error("cloud not configured");
  client ??= createClient(PROJECT_URL, PUBLISHABLE_KEY, {
    auth: {
      storage: sessionStore(),
      storageKey: SESSION_KEY,
      persistSession: true,
      autoRefreshToken: true,
      detectSessionInUrl: false,
      flowType: "pkce",
    },
  });
  return client;
}

// Forgets the client and its storage (tests start each case afresh).
export function resetCloudClient(): void {
  client = null;
  resetAuthSessionStore();
}

function messageOf(err: unknown): string {
  if (err && typeof err === "object" && typeof (err as { message?: unknown }).message === "string") return (err as { message: string }).message;
  return typeof err === "string" ? err : "";
}

export async function startSignIn(provider: Provider): Promise<void> {
  const { data, error } = await getSupabase().auth.signInWithOAuth({
    provider,
    options: { redirectTo: AUTH_REDIRECT, skipBrowserRedirect: true },
  });
  if (error) throw error;
  if (!data?.url) throw new Error("no OAuth URL returned");
  await openExternal(data.url);
}

async function currentUserOf(sb: SupabaseClient): Promise<User | null> {
  try {
    const { data } = await sb.auth.getUser();
    return data?.user ?? null;
  } catch {
    return null;
  }
}

// Finishes a sign-in from its "mlg://auth" link. Only a code counts; it needs the verifier that this
// machine stored when the sign-in started.
export async function completeSignIn(url: string): Promise<SignInResult> {
  if (!isAuthDeepLink(url)) return { status: "error", message: "no credentials in callback" };
  const params = parseAuthDeepLink(url);
  const error = params.get("error");
  if (error !== undefined && error !== "") {
    const description = params.get("error_description");
    return { status: "error", message: (description || error).slice(0, 300) };
  }
  const code = params.get("code");
  if (code === undefined || code === "" || code.length > 512) return { status: "error", message: "no credentials in callback" };
  try {
    const sb = getSupabase();
    const { data, error: exchangeError } = await sb.auth.exchangeCodeForSession(code);
    if (!exchangeError && data?.user) return { status: "signed-in", user: data.user };
    const user = await currentUserOf(sb);
    if (user) return { status: "signed-in", user };
    return { status: "error", message: messageOf(exchangeError) || "sign-in failed" };
  } catch (err) {
    return { status: "error", message: messageOf(err) || "sign-in failed" };
  }
}

export function looksLikeEmail(text: string): boolean {
  const t = String(text ?? "").trim();
  return t.length <= 254 && /^[^\s@]+@[^\s@]+\.[^\s@]{2,}$/.test(t);
}

export async function sendEmailCode(email: string): Promise<void> {
  const address = String(email ?? "").trim().toLowerCase();
  if (!looksLikeEmail(address)) throw new Error("That doesn't look like an email address.");
  const { error } = await getSupabase().auth.signInWithOtp({ email: address, options: { shouldCreateUser: true } });
  if (error) throw error;
}

export function normalizeCode(text: string): string {
  return String(text ?? "").replace(/\D/g, "").slice(0, 6);
}

export async function verifyEmailCode(email: string, code: string): Promise<SignInResult> {
  const address = String(email ?? "").trim().toLowerCase();
  const token = normalizeCode(code);
  if (token.length !== 6) return { status: "error", message: "Enter the 6-digit code from the email." };
  try {
    const { data, error } = await getSupabase().auth.verifyOtp({ email: address, token, type: "email" });
    if (error) return { status: "error", message: messageOf(error) || "Sign-in failed." };
    if (data?.user) return { status: "signed-in", user: data.user };
    return { status: "error", message: "That code didn't work. Try again." };
  } catch (err) {
    return { status: "error", message: messageOf(err) || "Sign-in failed." };
  }
}

// The signed-in user as the backend confirms it, or null (also outside the desktop shell).
export async function getCurrentUser(): Promise<User | null> {
  if (!cloudConfigured() || !inDesktopShell()) return null;
  try {
    return await currentUserOf(getSupabase());
  } catch {
    return null;
  }
}

// The user of the stored session, without asking the backend.
export async function getStoredUser(): Promise<User | null> {
  if (!cloudConfigured() || !inDesktopShell()) return null;
  try {
    const { data } = await getSupabase().auth.getSession();
    return data?.session?.user ?? null;
  } catch {
    return null;
  }
}

export function onAuthChange(callback: (user: User | null) => void): () => void {
  if (!cloudConfigured() || !inDesktopShell()) return () => {};
  try {
    const { data } = getSupabase().auth.onAuthStateChange((_event, session) => {
      try {
        callback(session?.user ?? null);
      } catch {
        // A failing listener never stops the client's own work.
      }
    });
    return () => data.subscription.unsubscribe();
  } catch {
    return () => {};
  }
}

export const SIGN_OUT_FAILED = "Could not sign out — the saved sign-in is still on this PC. Try again.";

// Signs out everywhere when the backend can be reached, else on this machine; then checks that the
// session really left "auth.json", and fails when it did not (the next start would be signed in).
export async function signOut(): Promise<void> {
  const sb = getSupabase();
  let done = false;
  try {
    const { error } = await sb.auth.signOut();
    done = !error;
  } catch {
    done = false;
  }
  if (!done) {
    try {
      await sb.auth.signOut({ scope: "local" });
    } catch {
      // Checked below.
    }
  }
  if (await sessionStore().savedHas(SESSION_KEY)) throw new Error(SIGN_OUT_FAILED);
}

export function displayNameFor(user: User | null | undefined): string | null {
  if (!user) return null;
  const meta = (user.user_metadata ?? {}) as Record<string, unknown>;
  for (const key of ["full_name", "name", "user_name", "preferred_username"]) {
    const v = meta[key];
    if (typeof v === "string" && v.trim() !== "") return v.trim();
  }
  return typeof user.email === "string" && user.email !== "" ? user.email : null;
}

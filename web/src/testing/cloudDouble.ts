// A stand-in for the hosted backend in tests of the cloud modules: the page's fetch to the project
// address is answered from route handlers the test gives, every request is recorded, and the
// key-value store file "auth.json" lives in the fake shell's memory.
import { vi } from "vitest";
import { PROJECT_URL, SESSION_KEY } from "../cloud/config";
import type { FakeShell } from "./fakeShell";

export interface CloudRequest {
  method: string;
  path: string;
  query: URLSearchParams;
  headers: Headers;
  body: unknown;
}

export type CloudAnswer = { status?: number; json?: unknown; text?: string; headers?: Record<string, string> };
type Handler = (req: CloudRequest) => CloudAnswer | Promise<CloudAnswer>;

export interface TestUser {
  id: string;
  email: string;
  user_metadata?: Record<string, unknown>;
}

export interface CloudDouble {
  requests: CloudRequest[];
  // The saved file's entries (what "auth.json" holds on disk after the last save).
  file: Map<string, unknown>;
  // Store operations that fail ("delete", "save", ...).
  fileFailures: Set<string>;
  // Every request fails as a fetch does without a network.
  offline: boolean;
  on(method: string, path: string, handler: Handler | CloudAnswer): void;
  // Puts a signed-in session of `user` into the file, as a sign-in would have left it.
  signIn(user: TestUser): void;
  user: TestUser | null;
  calls(method: string, path: string): CloudRequest[];
}

const tokenOf = (user: TestUser) => `access-${user.id}`;

export function sessionOf(user: TestUser) {
  const now = Math.floor(Date.now() / 1000);
  return {
    access_token: tokenOf(user),
    refresh_token: `refresh-${user.id}`,
    token_type: "bearer",
    expires_in: 3600,
    expires_at: now + 3600,
    user: { aud: "authenticated", role: "authenticated", app_metadata: {}, user_metadata: {}, created_at: new Date(0).toISOString(), ...user },
  };
}

export function installCloudDouble(shell: FakeShell): CloudDouble {
  const routes: { method: string; path: string; handler: Handler }[] = [];
  const saved = new Map<string, unknown>();
  const live = new Map<string, unknown>();
  const double: CloudDouble = {
    requests: [],
    file: saved,
    fileFailures: new Set(),
    offline: false,
    user: null,
    on(method, path, handler) {
      routes.unshift({ method, path, handler: typeof handler === "function" ? handler : () => handler });
    },
    signIn(user) {
      double.user = user;
      const text = JSON.stringify(sessionOf(user));
      saved.set(SESSION_KEY, text);
      live.set(SESSION_KEY, text);
    },
    calls(method, path) {
      return double.requests.filter((r) => r.method === method && r.path === path);
    },
  };

  const fail = (op: string) => {
    if (double.fileFailures.has(op)) throw new Error(`store.${op} failed`);
  };
  shell.pluginAnswers.set("store.load", () => (fail("load"), null));
  shell.pluginAnswers.set("store.get", (a: Record<string, unknown>) => (fail("get"), { exists: live.has(String(a.key)), value: live.get(String(a.key)) ?? null }));
  shell.pluginAnswers.set("store.set", (a: Record<string, unknown>) => (fail("set"), live.set(String(a.key), a.value), null));
  shell.pluginAnswers.set("store.delete", (a: Record<string, unknown>) => (fail("delete"), live.delete(String(a.key))));
  shell.pluginAnswers.set("store.has", (a: Record<string, unknown>) => (fail("has"), saved.has(String(a.key))));
  shell.pluginAnswers.set("store.save", () => {
    fail("save");
    saved.clear();
    for (const [k, v] of live) saved.set(k, v);
    return null;
  });

  // The backend knows the user of the double's own session.
  double.on("GET", "/auth/v1/user", (req) => {
    const bearer = req.headers.get("authorization") ?? "";
    if (double.user && bearer === `Bearer ${tokenOf(double.user)}`) return { json: sessionOf(double.user).user };
    return { status: 403, json: { code: "session_not_found", message: "Session from session_id claim in JWT does not exist" } };
  });
  double.on("POST", "/auth/v1/logout", { status: 204 });

  vi.stubGlobal("fetch", async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = new URL(typeof input === "string" ? input : input instanceof URL ? input.href : input.url);
    if (double.offline) throw new TypeError("Failed to fetch");
    if (url.origin !== PROJECT_URL) throw new TypeError(`no route to ${url.origin}`);
    const method = (init.method ?? "GET").toUpperCase();
    let body: unknown = undefined;
    if (typeof init.body === "string" && init.body !== "") {
      try {
        body = JSON.parse(init.body);
      } catch {
        body = init.body;
      }
    }
    const req: CloudRequest = { method, path: url.pathname, query: url.searchParams, headers: new Headers(init.headers), body };
    double.requests.push(req);
    const route = routes.find(
      (r) => r.method === method && (r.path === url.pathname || (r.path.endsWith("*") && url.pathname.startsWith(r.path.slice(0, -1)))),
    );
    const answer = route ? await route.handler(req) : { status: 404, json: { code: "PGRST205", message: `no route ${method} ${url.pathname}` } };
    const status = answer.status ?? 200;
    const text = answer.text ?? (answer.json === undefined ? "" : JSON.stringify(answer.json));
    return new Response(status === 204 ? null : text, {
      status,
      headers: { "content-type": answer.text !== undefined ? "text/html" : "application/json", ...(answer.headers ?? {}) },
    });
  });
  return double;
}

// Rows of a table answered the way the backend reads them: `eq.` and `in.()` filters, `offset` and
// `limit` (1,000 at most), so ranged reads page through them.
export function tableRows(rows: () => Record<string, unknown>[]): Handler {
  return (req) => {
    let out = rows();
    for (const [key, value] of req.query) {
      if (["select", "order", "offset", "limit", "on_conflict", "columns"].includes(key)) continue;
      if (value.startsWith("eq.")) out = out.filter((r) => String(r[key]) === value.slice(3));
      else if (value.startsWith("in.(")) {
        const set = new Set(
          value
            .slice(4, -1)
            .split(",")
            .map((v) => v.replace(/^"|"$/g, "")),
        );
        out = out.filter((r) => set.has(String(r[key])));
      }
    }
    const offset = Number(req.query.get("offset") ?? 0);
    const limit = Math.min(1000, Number(req.query.get("limit") ?? 1000));
    const select = req.query.get("select");
    const page = out.slice(offset, offset + limit);
    const picked = select && select !== "*" ? page.map((r) => Object.fromEntries(select.split(",").map((c) => [c, r[c]]))) : page;
    return { json: picked };
  };
}

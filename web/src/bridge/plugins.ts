// Thin wrappers of the shell's plugin operations. Each rejects with the shell's error text (or "not
// available" outside the desktop shell); callers decide what a failure means.
import { callPlugin, native } from "./native";

// ---- HTTP client -------------------------------------------------------------------------------

interface PluginHttpAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  body: string;
}

let nextRequestId = 1;

function toBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

function fromBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function abortError(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException("The operation was aborted.", "AbortError");
}

// Statuses whose responses carry no body by definition; `Response` refuses one for them.
const NULL_BODY_STATUS = new Set([101, 103, 204, 205, 304]);

// Sends a request through the shell's HTTP client (which applies its allow-list) and answers a real
// `Response`. Aborting the signal cancels the request in the shell and rejects like the page's fetch.
export async function pluginFetch(input: string | URL, init: RequestInit = {}): Promise<Response> {
  const signal = init.signal ?? undefined;
  if (signal?.aborted) throw abortError(signal);
  const request = new Request(String(input), { ...init, signal: undefined });
  // Headers read from a plain Headers object: a Request may drop names a browser keeps to itself
  // (User-Agent), which the shell's client is free to send.
  const headers: [string, string][] = [];
  const own = new Headers(init.headers);
  const contentType = request.headers.get("content-type");
  if (contentType !== null && !own.has("content-type")) own.set("content-type", contentType);
  own.forEach((value, name) => headers.push([name, value]));
  const bodyBytes =
    request.method === "GET" || request.method === "HEAD" ? null : new Uint8Array(await request.arrayBuffer());
  const rid = nextRequestId++;
  const sent = callPlugin<PluginHttpAnswer>("http", "fetch", {
    rid,
    method: request.method,
    url: request.url,
    headers,
    body: bodyBytes && bodyBytes.length > 0 ? toBase64(bodyBytes) : null,
    cache: init.cache ?? "default",
  });
  let onAbort: (() => void) | undefined;
  const aborted = new Promise<never>((_, reject) => {
    if (!signal) return;
    onAbort = () => {
      void callPlugin("http", "cancel", { rid }).catch(() => {});
      reject(abortError(signal));
    };
    signal.addEventListener("abort", onAbort, { once: true });
  });
  try {
    const answer = await Promise.race([sent, aborted]);
    const status = Number(answer.status);
    const body = NULL_BODY_STATUS.has(status) ? null : fromBase64(String(answer.body ?? ""));
    const response = new Response(body as BodyInit | null, {
      status,
      statusText: String(answer.statusText ?? ""),
      headers: Array.isArray(answer.headers) ? answer.headers : [],
    });
    // The final address after redirects, as the page's own fetch reports it.
    Object.defineProperty(response, "url", { value: String(answer.url ?? request.url) });
    return response;
  } finally {
    if (signal && onAbort) signal.removeEventListener("abort", onAbort);
  }
}

// ---- Opener ------------------------------------------------------------------------------------

// Opens a URL in the user's browser (or mail or phone application) through the shell's opener.
export const openUrl = (url: string) => callPlugin<null>("opener", "open_url", { url });
// Shows a file in the file manager.
export const revealItemInDir = (path: string) => callPlugin<null>("opener", "reveal_item_in_dir", { path });

// ---- Updater and process -----------------------------------------------------------------------

export interface UpdaterOffer {
  version: string;
  currentVersion: string;
  notes?: string | null;
  date?: string | null;
}

export type UpdaterProgressEvent =
  | { event: "Started"; contentLength: number | null }
  | { event: "Progress"; chunkLength: number }
  | { event: "Finished" };

// Asks the shell's updater for a signed update: the offer, or null when the program is current.
export async function updaterCheck(): Promise<UpdaterOffer | null> {
  const answer = await callPlugin<unknown>("updater", "check", {});
  if (answer === null || answer === undefined) return null;
  if (typeof answer !== "object" || typeof (answer as UpdaterOffer).version !== "string") {
    throw new Error("the updater answered no version");
  }
  return answer as UpdaterOffer;
}

// What an update could do to this copy: replace it, or not because the system's package manager owns it
// (`package`) or because this user may not replace its file; `reason` says why not.
export interface UpdaterInstallState {
  canInstall: boolean;
  package: boolean;
  reason: string;
}

// Asks the shell's updater whether an update could replace this copy; reads no feed.
export async function updaterCanInstall(): Promise<UpdaterInstallState> {
  const answer = await callPlugin<unknown>("updater", "can_install", {});
  const state = answer as Partial<UpdaterInstallState> | null;
  if (!state || typeof state !== "object" || typeof state.canInstall !== "boolean") {
    throw new Error("the updater answered no install state");
  }
  return {
    canInstall: state.canInstall,
    package: !state.canInstall && state.package === true,
    reason: typeof state.reason === "string" ? state.reason : "",
  };
}

// Reads one progress notification; anything that is not one of the three shapes is ignored.
export function readProgressEvent(payload: unknown): UpdaterProgressEvent | undefined {
  if (!payload || typeof payload !== "object") return undefined;
  const p = payload as Record<string, unknown>;
  if (p.event === "Started") {
    const length = typeof p.contentLength === "number" && Number.isFinite(p.contentLength) ? p.contentLength : null;
    return { event: "Started", contentLength: length };
  }
  if (p.event === "Progress") {
    const chunk = typeof p.chunkLength === "number" && Number.isFinite(p.chunkLength) ? p.chunkLength : 0;
    return { event: "Progress", chunkLength: Math.max(0, chunk) };
  }
  if (p.event === "Finished") return { event: "Finished" };
  return undefined;
}

// Downloads and installs the pending signed update, reporting the shell's progress notifications.
export async function updaterDownloadAndInstall(onProgress: (event: UpdaterProgressEvent) => void): Promise<void> {
  const bridge = native();
  const off = bridge
    ? bridge.listen("mlg://update-progress", (payload) => {
        const event = readProgressEvent(payload);
        if (event) onProgress(event);
      })
    : undefined;
  try {
    await callPlugin("updater", "download_and_install", {});
  } finally {
    off?.();
  }
}

// Restarts the program (the promise never settles when it works).
export const processRestart = () => callPlugin<never>("process", "restart", {});
// Ends the program with an exit code 0..255.
export const processExit = (code = 0) => callPlugin<never>("process", "exit", { code });

// ---- Launch at login, deep links, application facts ---------------------------------------------

export const autostartEnable = () => callPlugin<null>("autostart", "enable", {});
export const autostartDisable = () => callPlugin<null>("autostart", "disable", {});
export const autostartIsEnabled = () => callPlugin<boolean>("autostart", "is_enabled", {});
// The deep links the program was started with, or null.
export const deepLinkGetCurrent = () => callPlugin<string[] | null>("deep-link", "get_current", {});
export const appVersion = () => callPlugin<string>("app", "version", {});

// ---- Key-value store ---------------------------------------------------------------------------

// One named key-value store file of the shell (such as "auth.json").
export class KeyValueStore {
  constructor(readonly name: string) {}

  // Loads or creates the store; `autoSave` saves after each change (true) or after that many ms.
  load(autoSave?: boolean | number): Promise<null> {
    return callPlugin("store", "load", autoSave === undefined ? { name: this.name } : { name: this.name, autoSave });
  }
  isLoaded(): Promise<boolean> {
    return callPlugin("store", "get_store", { name: this.name });
  }
  // The value under `key`, or undefined when there is none.
  async get<T = unknown>(key: string): Promise<T | undefined> {
    const answer = await callPlugin<{ exists?: boolean; value?: T }>("store", "get", { name: this.name, key });
    return answer && answer.exists ? answer.value : undefined;
  }
  set(key: string, value: unknown): Promise<null> {
    return callPlugin("store", "set", { name: this.name, key, value });
  }
  has(key: string): Promise<boolean> {
    return callPlugin("store", "has", { name: this.name, key });
  }
  delete(key: string): Promise<boolean> {
    return callPlugin("store", "delete", { name: this.name, key });
  }
  clear(): Promise<null> {
    return callPlugin("store", "clear", { name: this.name });
  }
  reset(): Promise<null> {
    return callPlugin("store", "reset", { name: this.name });
  }
  reload(): Promise<null> {
    return callPlugin("store", "reload", { name: this.name });
  }
  save(): Promise<null> {
    return callPlugin("store", "save", { name: this.name });
  }
  keys(): Promise<string[]> {
    return callPlugin("store", "keys", { name: this.name });
  }
  values(): Promise<unknown[]> {
    return callPlugin("store", "values", { name: this.name });
  }
  entries(): Promise<[string, unknown][]> {
    return callPlugin("store", "entries", { name: this.name });
  }
  length(): Promise<number> {
    return callPlugin("store", "length", { name: this.name });
  }
}

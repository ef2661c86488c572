// A stand-in for the desktop shell's page interface in tests: records every call, answers from a table
// and delivers events to the page's listeners on demand.
import type { NativeBridge, NativeWindow } from "../bridge/native";

export type Answer = unknown | ((args: Record<string, unknown>) => unknown);

export interface FakeShell {
  bridge: NativeBridge;
  invokes: { cmd: string; args: Record<string, unknown> | undefined }[];
  emits: { event: string; payload: unknown }[];
  plugins: { plugin: string; op: string; args: Record<string, unknown> }[];
  windowOps: string[];
  // Command answers by name; a function answer is called with the arguments, an Error rejects.
  answers: Map<string, Answer>;
  pluginAnswers: Map<string, Answer>;
  windowFailures: Set<string>;
  // Answers of the window queries by operation name ("scaleFactor", "currentMonitor", ...), in place of
  // the built-in ones; a function answer is called on each query.
  windowValues: Map<string, unknown>;
  fire(event: string, payload?: unknown): void;
  listenerCount(event?: string): number;
  calls(cmd: string): (Record<string, unknown> | undefined)[];
  remove(): void;
}

async function respond(answer: Answer | undefined, args: Record<string, unknown>, missing: string): Promise<unknown> {
  if (answer === undefined) throw missing;
  const value = typeof answer === "function" ? await (answer as (a: Record<string, unknown>) => unknown)(args) : answer;
  if (value instanceof Error) throw value.message;
  return value;
}

// Installs a fake shell on `window.__MLG__` for the window labelled `label`, telling the pages
// `languages` as the shell's preferred languages when given.
export function installFakeShell(label = "main", options: { languages?: readonly string[] } = {}): FakeShell {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const shell: FakeShell = {
    invokes: [],
    emits: [],
    plugins: [],
    windowOps: [],
    answers: new Map(),
    pluginAnswers: new Map(),
    windowFailures: new Set(),
    windowValues: new Map(),
    bridge: undefined as unknown as NativeBridge,
    fire(event, payload = null) {
      for (const cb of [...(listeners.get(event) ?? [])]) cb(payload);
    },
    listenerCount(event) {
      if (event !== undefined) return listeners.get(event)?.size ?? 0;
      let n = 0;
      for (const set of listeners.values()) n += set.size;
      return n;
    },
    calls(cmd) {
      return shell.invokes.filter((c) => c.cmd === cmd).map((c) => c.args);
    },
    remove() {
      delete (window as { __MLG__?: NativeBridge }).__MLG__;
    },
  };
  const op =
    (name: string, value: unknown = null) =>
    async () => {
      shell.windowOps.push(name);
      if (shell.windowFailures.has(name)) throw `${name} failed`;
      if (shell.windowValues.has(name)) {
        const own = shell.windowValues.get(name);
        return typeof own === "function" ? (own as () => unknown)() : own;
      }
      return value;
    };
  const win: NativeWindow = {
    label,
    scaleFactor: op("scaleFactor", 1) as NativeWindow["scaleFactor"],
    outerPosition: op("outerPosition", { x: 0, y: 0 }) as NativeWindow["outerPosition"],
    outerSize: op("outerSize", { width: 800, height: 600 }) as NativeWindow["outerSize"],
    setPosition: async (x, y) => void (await op(`setPosition(${x},${y})`)()),
    setSize: async (w, h) => void (await op(`setSize(${w},${h})`)()),
    setFullscreen: async (on) => void (await op(`setFullscreen(${on})`)()),
    isFullscreen: op("isFullscreen", true) as NativeWindow["isFullscreen"],
    hide: async () => void (await op("hide")()),
    close: async () => void (await op("close")()),
    startDragging: async () => void (await op("startDragging")()),
    startResizeDragging: async (d) => void (await op(`startResizeDragging(${d})`)()),
    currentMonitor: op("currentMonitor"),
    primaryMonitor: op("primaryMonitor"),
    composited: op("composited", true) as NativeWindow["composited"],
  };
  shell.bridge = {
    invoke: (async (cmd: string, args?: Record<string, unknown>) => {
      shell.invokes.push({ cmd, args });
      return respond(shell.answers.get(cmd), args ?? {}, `unknown command ${cmd}`);
    }) as NativeBridge["invoke"],
    listen(event, cb) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      const entry = (payload: unknown) => cb(payload);
      listeners.get(event)!.add(entry);
      return () => void listeners.get(event)?.delete(entry);
    },
    async emit(event, payload) {
      shell.emits.push({ event, payload });
    },
    async emitTo(_label, event, payload) {
      shell.emits.push({ event, payload });
    },
    plugin: (async (plugin: string, operation: string, args: Record<string, unknown> = {}) => {
      shell.plugins.push({ plugin, op: operation, args });
      return respond(shell.pluginAnswers.get(`${plugin}.${operation}`), args, `${plugin}.${operation} not allowed`);
    }) as NativeBridge["plugin"],
    window: win,
    ...(options.languages ? { languages: Object.freeze([...options.languages]) } : {}),
  };
  (window as { __MLG__?: NativeBridge }).__MLG__ = shell.bridge;
  return shell;
}

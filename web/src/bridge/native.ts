// The one module that talks to the native side. Inside the desktop shell the shell places its page
// interface on `window.__MLG__`; in an ordinary browser it is absent and every call is skipped.

export interface NativeWindow {
  readonly label: string;
  scaleFactor(): Promise<number>;
  outerPosition(): Promise<{ x: number; y: number }>;
  outerSize(): Promise<{ width: number; height: number }>;
  setPosition(x: number, y: number): Promise<void>;
  setSize(width: number, height: number): Promise<void>;
  setFullscreen(on: boolean): Promise<void>;
  isFullscreen(): Promise<boolean>;
  hide(): Promise<void>;
  close(): Promise<void>;
  startDragging(): Promise<void>;
  startResizeDragging(direction: string): Promise<void>;
  currentMonitor(): Promise<unknown>;
  primaryMonitor(): Promise<unknown>;
  // Whether a compositing manager runs: without one, transparent pixels show black, so companion pages
  // draw opaque. The event "mlg://composited" (a boolean) tells of a change.
  composited(): Promise<boolean>;
}

export interface NativeBridge {
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
  emit(event: string, payload?: unknown): Promise<void>;
  emitTo(label: string, event: string, payload?: unknown): Promise<void>;
  plugin?<T = unknown>(plugin: string, op: string, args?: Record<string, unknown>): Promise<T>;
  readonly window: NativeWindow;
  // The user's preferred language tags from the desktop's locale, most wanted first. WebKit shows pages
  // only the first of them in `navigator.languages`.
  readonly languages?: readonly string[];
}

declare global {
  interface Window {
    __MLG__?: NativeBridge;
  }
}

// The page interface of the desktop shell, or undefined in an ordinary browser.
export function native(): NativeBridge | undefined {
  if (typeof window === "undefined") return undefined;
  const bridge = window.__MLG__;
  return bridge && typeof bridge === "object" && typeof bridge.invoke === "function" ? bridge : undefined;
}

// True when the page was loaded by the desktop shell.
export const inDesktopShell = (): boolean => native() !== undefined;

// Calls a plugin operation; rejects outside the desktop shell or when the shell has no plugin channel.
export async function callPlugin<T = unknown>(
  plugin: string,
  op: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const bridge = native();
  if (!bridge || typeof bridge.plugin !== "function") throw new Error(`${plugin}.${op} not available`);
  return bridge.plugin<T>(plugin, op, args);
}

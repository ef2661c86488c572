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
  readonly window: NativeWindow;
}

declare global {
  interface Window {
    __MLG__?: NativeBridge;
  }
}

export function native(): NativeBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__MLG__;
}

export const inDesktopShell = (): boolean => native() !== undefined;

import { useEffect, useState } from "react";

export const IDLE_TIMEOUT_MS = 300;

// True once the browser has reported idle time after mount (at most 300 ms later), or on the next tick
// where idle callbacks do not exist; lets a page paint its main content first.
export function useIdle(): boolean {
  const [idle, setIdle] = useState(false);
  useEffect(() => {
    const w = globalThis as { requestIdleCallback?: (cb: () => void, o?: { timeout: number }) => number; cancelIdleCallback?: (h: number) => void };
    if (typeof w.requestIdleCallback === "function") {
      const handle = w.requestIdleCallback(() => setIdle(true), { timeout: IDLE_TIMEOUT_MS });
      return () => w.cancelIdleCallback?.(handle);
    }
    const timer = setTimeout(() => setIdle(true), 0);
    return () => clearTimeout(timer);
  }, []);
  return idle;
}

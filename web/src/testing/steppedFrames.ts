// Animation frames that run only when a test steps them.
import { vi } from "vitest";

export interface SteppedFrames {
  // Frames requested and not yet run.
  pending(): number;
  // Frames requested in all.
  requested(): number;
  // Runs the frames requested so far.
  step(): void;
}

export function installSteppedFrames(): SteppedFrames {
  let next = 1;
  let total = 0;
  const queue = new Map<number, FrameRequestCallback>();
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => {
    const id = next++;
    total += 1;
    queue.set(id, cb);
    return id;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => void queue.delete(id));
  return {
    pending: () => queue.size,
    requested: () => total,
    step() {
      const due = [...queue];
      queue.clear();
      for (const [, cb] of due) cb(performance.now());
    },
  };
}

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RequestQueue } from "./requestQueue";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

// A task the test settles by hand.
function manual() {
  let resolve!: (v: string) => void;
  let reject!: (e: Error) => void;
  const started = vi.fn();
  const task = () => {
    started();
    return new Promise<string>((res, rej) => {
      resolve = res;
      reject = rej;
    });
  };
  return { task, started, resolve: (v: string) => resolve(v), reject: (e: Error) => reject(e) };
}

describe("request queue", () => {
  it("starts three at once and the fourth 60 ms after the first answer", async () => {
    const queue = new RequestQueue(3, 60);
    const tasks = Array.from({ length: 10 }, manual);
    const answers = tasks.map((t) => queue.run(t.task));
    expect(tasks.map((t) => t.started.mock.calls.length)).toEqual([1, 1, 1, 0, 0, 0, 0, 0, 0, 0]);
    tasks[0].resolve("a");
    await expect(answers[0]).resolves.toBe("a");
    await vi.advanceTimersByTimeAsync(59);
    expect(tasks[3].started).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(tasks[3].started).toHaveBeenCalledTimes(1);
    expect(tasks[4].started).not.toHaveBeenCalled();
  });

  it("frees the slot at once when a request fails, and the caller gets the failure", async () => {
    const queue = new RequestQueue(1, 100);
    const [a, b] = [manual(), manual()];
    const first = queue.run(a.task);
    void queue.run(b.task);
    a.reject(new Error("offline"));
    await expect(first).rejects.toThrow("offline");
    await vi.advanceTimersByTimeAsync(0);
    expect(b.started).toHaveBeenCalledTimes(1);
  });

  it("keeps arrival order for waiting requests", async () => {
    const queue = new RequestQueue(1, 10);
    const order: number[] = [];
    const runs = [0, 1, 2].map((i) => queue.run(async () => order.push(i)));
    await vi.advanceTimersByTimeAsync(50);
    await Promise.all(runs);
    expect(order).toEqual([0, 1, 2]);
  });
});

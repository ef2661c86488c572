// @vitest-environment happy-dom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useCopiedFlag } from "./useCopiedFlag";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the copied note", () => {
  it("shows after a copy, and a second copy restarts its time", () => {
    vi.useFakeTimers();
    const { result } = renderHook(() => useCopiedFlag(2000));
    expect(result.current[0]).toBe(false);
    act(() => result.current[1]());
    expect(result.current[0]).toBe(true);
    act(() => void vi.advanceTimersByTime(1500));
    act(() => result.current[1]());
    act(() => void vi.advanceTimersByTime(1500));
    expect(result.current[0]).toBe(true);
    act(() => void vi.advanceTimersByTime(500));
    expect(result.current[0]).toBe(false);
  });
});

import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useGrowingCount } from "./useGrowingCount";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("useGrowingCount", () => {
  it("gives the first items at once and a step more in each later task, up to the total", () => {
    const { result } = renderHook(() => useGrowingCount(20, 9, 6));
    const seen = [result.current];
    while (result.current < 20) {
      act(() => vi.advanceTimersToNextTimer());
      seen.push(result.current);
    }
    expect(seen).toEqual([9, 15, 20]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    [0, 0],
    [4, 4],
  ])("a list of %d is drawn whole at once", (total, count) => {
    const { result } = renderHook(() => useGrowingCount(total, 9, 6));
    expect(result.current).toBe(count);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("keeps growing when the list arrives after the first drawing", () => {
    const { result, rerender } = renderHook(({ total }) => useGrowingCount(total, 9, 6), { initialProps: { total: 0 } });
    rerender({ total: 12 });
    expect(result.current).toBe(9);
    act(() => vi.advanceTimersToNextTimer());
    expect(result.current).toBe(12);
  });
});

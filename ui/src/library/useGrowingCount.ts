import { startTransition, useEffect, useState } from "react";

/**
 * How many of `total` items to draw: `first` at once, then `step` more in each later task until
 * all are drawn. A long list then never takes the page's one thread for a single long task, and
 * the first items are drawn as soon as the list is there.
 */
export function useGrowingCount(total: number, first: number, step: number): number {
  const [count, setCount] = useState(first);
  useEffect(() => {
    if (count >= total) return;
    // A transition: input that comes meanwhile is handled before the next cards are drawn.
    const next = setTimeout(() => startTransition(() => setCount((drawn) => drawn + step)), 0);
    return () => clearTimeout(next);
  }, [count, total, step]);
  return Math.min(count, total);
}

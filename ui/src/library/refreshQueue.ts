/**
 * Paces the cards' install_state/update_state refreshes: at most `limit` run at once, cards on
 * screen go first, and a refresh asked for again before it has started runs once. With two
 * hundred products a library would otherwise send four hundred commands in one instant.
 */
export interface RefreshQueue {
  /** Queues `task` under `key`; a task already waiting under that key is replaced in place. */
  request(key: string, task: () => Promise<void>): void;
  /** Drops the waiting task of `key` (its card is gone); a running one finishes. */
  cancel(key: string): void;
  /** Records whether the card of `key` is on screen. */
  seen(key: string, visible: boolean): void;
  /** Watches an element's visibility for `key`; returns the function that stops watching. */
  watch(key: string, element: Element): () => void;
  /** Stops every watch. */
  dispose(): void;
}

export const REFRESH_LIMIT = 4;

export function createRefreshQueue(limit = REFRESH_LIMIT): RefreshQueue {
  const waiting = new Map<string, () => Promise<void>>();
  const visible = new Map<string, boolean>();
  const keyOf = new WeakMap<Element, string>();
  let running = 0;
  let pumpQueued = false;
  let observer: IntersectionObserver | undefined;

  // Cards known to be on screen first, then those not yet measured (in the order asked), then the rest.
  function next(): string | undefined {
    let unknown: string | undefined;
    let hidden: string | undefined;
    for (const key of waiting.keys()) {
      const seen = visible.get(key);
      if (seen === true) return key;
      if (seen === undefined) unknown ??= key;
      else hidden ??= key;
    }
    return unknown ?? hidden;
  }

  function pump() {
    pumpQueued = false;
    while (running < limit) {
      const key = next();
      if (key === undefined) return;
      const task = waiting.get(key) as () => Promise<void>;
      waiting.delete(key);
      running += 1;
      task()
        .catch(() => undefined)
        .finally(() => {
          running -= 1;
          pump();
        });
    }
  }

  // Waits for the end of the current step, so that all the cards drawn together are queued (and
  // a request cancelled in the same step is dropped) before anything is sent.
  function schedule() {
    if (pumpQueued) return;
    pumpQueued = true;
    queueMicrotask(pump);
  }

  function observe(): IntersectionObserver | undefined {
    if (observer === undefined && typeof IntersectionObserver !== "undefined") {
      observer = new IntersectionObserver((entries) => {
        for (const entry of entries) {
          const key = keyOf.get(entry.target);
          if (key !== undefined) visible.set(key, entry.isIntersecting);
        }
      });
    }
    return observer;
  }

  return {
    request(key, task) {
      waiting.set(key, task);
      schedule();
    },
    cancel(key) {
      waiting.delete(key);
    },
    seen(key, isVisible) {
      visible.set(key, isVisible);
    },
    watch(key, element) {
      const watcher = observe();
      if (watcher === undefined) return () => undefined;
      keyOf.set(element, key);
      watcher.observe(element);
      return () => {
        watcher.unobserve(element);
        visible.delete(key);
      };
    },
    dispose() {
      observer?.disconnect();
      observer = undefined;
      waiting.clear();
    },
  };
}

import { createContext, useCallback, useContext, useEffect, useState, type RefObject } from "react";
import { api, normalizeError } from "../api";
import type { InstallState, ProductUpdateState } from "../records.generated";
import type { RefreshQueue } from "./refreshQueue";
import { RefreshRefusalContext } from "./refreshRefusal";

/** The library's pacing of card refreshes; without one (a card on its own) a refresh runs at once. */
export const RefreshQueueContext = createContext<RefreshQueue | null>(null);

/**
 * A card's install state and update state. They are asked for again whenever the slug, the latest
 * version or the install counter changes, and when refresh() is called. Failures keep what was there
 * and go to the library's refusal handler.
 */
export function useProductState(
  slug: string,
  latestVersion: string | null,
  installCounter: number,
  card: RefObject<HTMLElement | null>,
) {
  const queue = useContext(RefreshQueueContext);
  const refused = useContext(RefreshRefusalContext);
  const [installState, setInstallState] = useState<InstallState | undefined>();
  const [updateState, setUpdateState] = useState<ProductUpdateState | undefined>();

  const load = useCallback(async () => {
    let state: InstallState;
    try {
      state = await api.installState(slug);
    } catch (rejection) {
      refused(normalizeError(rejection));
      return;
    }
    setInstallState(state);
    try {
      setUpdateState(await api.updateState(slug, latestVersion));
    } catch (rejection) {
      refused(normalizeError(rejection));
    }
  }, [slug, latestVersion, refused]);

  const refresh = useCallback(() => {
    if (queue) queue.request(slug, load);
    else void load();
  }, [queue, slug, load]);

  useEffect(() => {
    refresh();
  }, [refresh, installCounter]);

  useEffect(() => {
    const element = card.current;
    if (!queue || !element) return;
    const unwatch = queue.watch(slug, element);
    return () => {
      unwatch();
      queue.cancel(slug);
    };
  }, [queue, slug, card]);

  return { installState, updateState, refresh };
}

import { createContext, useCallback, useContext, useEffect, useState, type RefObject } from "react";
import { api, normalizeError } from "../api";
import type { InstallState, ProductUpdateState } from "../records.generated";
import type { RefreshQueue } from "./refreshQueue";
import { RefreshOutcomeContext } from "./refreshOutcomes";

/** The library's pacing of card refreshes; without one (a card on its own) a refresh runs at once. */
export const RefreshQueueContext = createContext<RefreshQueue | null>(null);

/**
 * A card's install state and update state. They are asked for again whenever the slug, the latest
 * version or the install counter changes, and when refresh() is called. Failures keep what was there;
 * every outcome goes to the library (RefreshOutcomeContext).
 */
export function useProductState(
  slug: string,
  latestVersion: string | null,
  installCounter: number,
  card: RefObject<HTMLElement | null>,
) {
  const queue = useContext(RefreshQueueContext);
  const outcomes = useContext(RefreshOutcomeContext);
  const [installState, setInstallState] = useState<InstallState | undefined>();
  const [updateState, setUpdateState] = useState<ProductUpdateState | undefined>();

  const load = useCallback(async () => {
    let state: InstallState;
    const ticket = outcomes.reading();
    try {
      state = await api.installState(slug);
    } catch (rejection) {
      outcomes.refused(normalizeError(rejection));
      return;
    }
    if (state?.installed) outcomes.recorded(ticket);
    setInstallState(state);
    try {
      setUpdateState(await api.updateState(slug, latestVersion));
    } catch (rejection) {
      outcomes.refused(normalizeError(rejection));
    }
  }, [slug, latestVersion, outcomes]);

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

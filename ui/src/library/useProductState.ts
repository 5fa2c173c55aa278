import { useCallback, useEffect, useState } from "react";
import { api } from "../api";
import type { InstallState, ProductUpdateState } from "./records";

/**
 * A card's install state and update state. They are asked for again whenever the slug, the latest
 * version or the install counter changes, and when refresh() is called. Failures keep what was there.
 */
export function useProductState(slug: string, latestVersion: string | null, installCounter: number) {
  const [installState, setInstallState] = useState<InstallState | undefined>();
  const [updateState, setUpdateState] = useState<ProductUpdateState | undefined>();

  const refresh = useCallback(async () => {
    let state: InstallState;
    try {
      state = (await api.installState(slug)) as InstallState;
    } catch {
      return;
    }
    setInstallState(state);
    try {
      setUpdateState((await api.updateState(slug, latestVersion)) as ProductUpdateState);
    } catch {
      // keep the earlier update state
    }
  }, [slug, latestVersion]);

  useEffect(() => {
    void refresh();
  }, [refresh, installCounter]);

  return { installState, updateState, refresh };
}

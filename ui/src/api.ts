// The front end's command layer: one method per native command, each passing its argument object
// straight to the bridge and handing back the bridge's promise.

import { appVersion, invoke, listen } from "./bridge";
import type {
  Account,
  AccountRow,
  DownloadProgress,
  FactoryDownload,
  HubUpdate,
  Installed,
  InstallState,
  Location,
  Product,
  ProductUpdateState,
  SettingsView,
  StagedDownload,
  Theme,
} from "./records.generated";

export { describeError, normalizeError } from "./errors";
export { uiLog } from "./log";
export { appVersion };

// The pages open_page knows.
export type AccountPage = "sign-up" | "reset-password" | "account";

export const DOWNLOAD_PROGRESS_EVENT = "download://progress";

export const api = {
  restoreSession: () => invoke<Account | null>("restore_session", {}),
  signIn: (email: string, password: string) => invoke<Account>("sign_in", { email, password }),
  signOut: () => invoke<null>("sign_out", {}),
  listProducts: () => invoke<Product[]>("list_products", {}),
  downloadProduct: (productSlug: string) => invoke<StagedDownload>("download_product", { productSlug }),
  downloadFactory: (productSlug: string, reuseInstalled: boolean) =>
    invoke<FactoryDownload>("download_factory", { productSlug, reuseInstalled }),
  installProduct: (productSlug: string, productKind: string, sha256: string) =>
    invoke<Installed>("install_product", { productSlug, productKind, sha256 }),
  uninstallProduct: (productSlug: string) => invoke<null>("uninstall_product", { productSlug }),
  profile: () => invoke<AccountRow>("profile", {}),
  getSettings: () => invoke<SettingsView>("get_settings", {}),
  setTheme: (theme: Theme) => invoke<SettingsView>("set_theme", { theme }),
  chooseLocation: (location: Location) => invoke<SettingsView>("choose_location", { location }),
  restoreDefaultLocations: () => invoke<SettingsView>("restore_default_locations", {}),
  revealLocation: (location: Location) => invoke<null>("reveal_location", { location }),
  updateState: (productSlug: string, latestVersion: string | null) =>
    invoke<ProductUpdateState>("update_state", { productSlug, latestVersion }),
  checkHubUpdate: () => invoke<HubUpdate>("check_hub_update", {}),
  installHubUpdate: () => invoke<null>("install_hub_update", {}),
  installState: (productSlug: string) => invoke<InstallState>("install_state", { productSlug }),
  revealStaged: (sha256: string) => invoke<null>("reveal_staged", { sha256 }),
  openPage: (page: AccountPage) => invoke<null>("open_page", { page }),
};

// Resolves, once the subscription is registered, to the function that ends it.
export function onDownloadProgress(handler: (payload: DownloadProgress) => void): Promise<() => void> {
  return listen<DownloadProgress>(DOWNLOAD_PROGRESS_EVENT, handler);
}

// The records of the product library as the native side sends them.

export interface Product {
  product_slug: string;
  product_name: string;
  kind: string;
  latest_version: string | null;
  latest_released_at: string | null;
  release_notes_md: string | null;
  latest_download_sizes: Record<string, number>;
  download_size: number | null;
}

export interface Bundle {
  name: string;
  id: string;
  path: string;
  format: "vst3" | "au";
}

export interface Installed {
  product_slug: string;
  kind: "plugin" | "content";
  bundles: Bundle[];
  files: string[];
  version: string;
  path: string;
}

export interface InstallState {
  product_slug: string;
  installed: Installed | null;
  system_wide_copies: string[];
  factory: Installed | null;
}

export type InstallStatus = "not_installed" | "up_to_date" | "update_available" | "no_release" | "unknown";

export interface ProductUpdateState {
  product_slug: string;
  installed_version: string | null;
  latest_version: string | null;
  status: InstallStatus;
}

// The kinds the library offers an install for.
export const INSTALLABLE_KINDS: readonly string[] = ["instrument", "expansion", "preset_pack", "sample_library"];

export function isInstallable(product: Pick<Product, "kind">): boolean {
  return INSTALLABLE_KINDS.includes(product.kind);
}

import type { Product } from "../records.generated";

// The kinds the library offers an install for.
export const INSTALLABLE_KINDS: readonly string[] = ["instrument", "expansion", "preset_pack", "sample_library"];

export function isInstallable(product: Pick<Product, "kind">): boolean {
  return INSTALLABLE_KINDS.includes(product.kind);
}

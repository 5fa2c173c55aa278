// Sample products, staged downloads and jobs for the downloads tests.

import type { InstallJob, JobProduct } from "../downloads/types";
import type { Installed, StagedDownload } from "../records.generated";

export const VELMAR: JobProduct = { product_slug: "velmar", product_name: "Velmar", kind: "instrument" };
export const DUNE: JobProduct = { product_slug: "dune", product_name: "Dune", kind: "expansion" };

// A job of Velmar's plug-in that has just started downloading, with `fields` changed.
export function installJob(fields: Partial<InstallJob> = {}): InstallJob {
  return {
    slug: "velmar",
    name: "Velmar",
    stage: "downloading",
    component: "plugin",
    received: 0,
    total: 0,
    finished: false,
    ...fields,
  };
}

export function stagedDownload(slug: string, sha256: string): StagedDownload {
  return {
    product_slug: slug,
    version: "1.0.0",
    file_name: `${slug}.zip`,
    sha256,
    byte_size: 10,
    path: `/downloads/${sha256}.zip`,
    team_id: "CN=ZORVA Works",
    origin: "CN=ZORVA Works (AB)",
  };
}

// What install_product answers for `slug`.
export function installed(slug: string): Installed {
  return { product_slug: slug, kind: "plugin", bundles: [], files: [], version: "1", path: "/p" };
}

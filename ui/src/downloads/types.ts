import type { Product } from "../library/records";

export type JobStage = "downloading" | "verifying" | "installing" | "done" | "failed";
export type JobComponent = "plugin" | "factory_library";

export interface JobError {
  kind: string;
  message: string;
}

export interface InstallJob {
  slug: string;
  name: string;
  stage: JobStage;
  component: JobComponent;
  received: number;
  total: number;
  finished: boolean;
  error?: JobError;
}

export interface StagedDownload {
  product_slug: string;
  version: string;
  file_name: string;
  sha256: string;
  byte_size: number;
  path: string;
  team_id: string;
  origin: string;
}

export type FactoryDownload =
  | { status: "current"; product_slug: string; version: string }
  | { status: "staged"; installer: StagedDownload }
  | null;

export interface DownloadProgress {
  product_slug: string;
  received: number;
  total: number;
  component: string;
}

// What a job needs of a product row.
export type JobProduct = Pick<Product, "product_slug" | "product_name" | "kind">;

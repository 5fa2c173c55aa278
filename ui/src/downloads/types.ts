import type { Product } from "../records.generated";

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

// What a job needs of a product row.
export type JobProduct = Pick<Product, "product_slug" | "product_name" | "kind">;

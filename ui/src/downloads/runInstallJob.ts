import type { StagedDownload } from "../records.generated";
import type { JobComponent, JobError, JobProduct, JobStage } from "./types";

export const VELMAR_SLUG = "velmar";
export const FACTORY_SLUG = "velmar_factory";
export const FACTORY_KIND = "sample_library";
export const FACTORY_NOT_RETURNED = "Velmar's required factory library was not returned.";

export interface InstallSteps {
  downloadPlugin(slug: string): Promise<StagedDownload>;
  downloadFactory(slug: string, reuseInstalled: boolean): Promise<unknown>;
  install(slug: string, kind: string, sha256: string): Promise<unknown>;
  phase(stage: JobStage, component: JobComponent): void;
  installed(): void;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

// The installed library can only stand in when reuse was asked for and the answer names it fully.
function isReusableFactory(answer: unknown, install: boolean): boolean {
  return (
    install &&
    isObject(answer) &&
    answer.status === "current" &&
    answer.product_slug === FACTORY_SLUG &&
    typeof answer.version === "string" &&
    answer.version !== ""
  );
}

function stagedFactory(answer: unknown): StagedDownload | null {
  if (!isObject(answer) || answer.status !== "staged") return null;
  const installer = answer.installer;
  if (!isObject(installer) || installer.product_slug !== FACTORY_SLUG) return null;
  return installer as unknown as StagedDownload;
}

/**
 * Downloads a product (and, for Velmar, its factory library) and installs them, the library first.
 * Any rejection ends the sequence where it happened; nothing done before it is undone.
 */
export async function runInstallJob(product: JobProduct, install: boolean, steps: InstallSteps): Promise<void> {
  const slug = product.product_slug;
  const staged = await steps.downloadPlugin(slug);
  steps.phase("verifying", "plugin");

  let factory: StagedDownload | null = null;
  if (slug === VELMAR_SLUG) {
    steps.phase("downloading", "factory_library");
    const answer = await steps.downloadFactory(slug, install);
    if (!isReusableFactory(answer, install)) {
      factory = stagedFactory(answer);
      if (factory === null) {
        const error: JobError = { kind: "internal", message: FACTORY_NOT_RETURNED };
        throw error;
      }
      steps.phase("verifying", "factory_library");
    }
  }

  if (!install) return;

  if (factory !== null) {
    steps.phase("installing", "factory_library");
    await steps.install(factory.product_slug, FACTORY_KIND, factory.sha256);
    steps.installed();
  }
  steps.phase("installing", "plugin");
  await steps.install(slug, product.kind, staged.sha256);
  steps.installed();
}

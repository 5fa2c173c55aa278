import { useState } from "react";
import { api, normalizeError } from "../api";
import { useDownloads } from "../downloads/DownloadsProvider";
import { VELMAR_SLUG } from "../downloads/runInstallJob";
import type { JobError } from "../downloads/types";
import { ActionsMenu, ActionsMenuItem } from "./ActionsMenu";
import { CardProgress } from "./CardProgress";
import { formatSize } from "./formatSize";
import { InstallationDetailsDialog } from "./InstallationDetailsDialog";
import { InstalledDetails } from "./InstalledDetails";
import { ProductCover } from "./ProductCover";
import { isInstallable, type Product } from "./records";
import { ReleaseNotesDialog } from "./ReleaseNotesDialog";
import { useProductState } from "./useProductState";
import "./ProductCard.css";

const NO_BREAK_SPACE = "\u00a0";

interface Props {
  product: Product;
  onSessionEnded: () => void;
}

function primaryLabel(updateAvailable: boolean, latestVersion: string | null | undefined, installed: boolean): string {
  if (updateAvailable) return `Update to ${latestVersion}`;
  return installed ? "Reinstall" : "Install";
}

export function ProductCard({ product, onSessionEnded }: Props) {
  const slug = product.product_slug;
  const { start, byslug, installed: installCounter } = useDownloads();
  const { installState, updateState, refresh } = useProductState(slug, product.latest_version, installCounter);
  const [busy, setBusy] = useState(false);
  const [cardError, setCardError] = useState<JobError | undefined>();
  const [notesOpen, setNotesOpen] = useState(false);
  const [detailsOpen, setDetailsOpen] = useState(false);

  const job = byslug.get(slug);
  const running = job !== undefined && !job.finished;
  const record = installState?.installed ?? null;
  const hasRelease = product.latest_version !== null;
  const updateAvailable = updateState?.status === "update_available";
  const versionText = record?.version ?? product.latest_version ?? "1.0.0";
  const attention = job?.stage === "failed" || cardError !== undefined;

  async function uninstall() {
    if (busy) return;
    setBusy(true);
    setCardError(undefined);
    try {
      await api.uninstallProduct(slug);
      void refresh();
    } catch (rejection) {
      const error = normalizeError(rejection);
      if (error.kind === "session_expired") {
        onSessionEnded();
      } else {
        setCardError(error);
        setDetailsOpen(true);
      }
    } finally {
      setBusy(false);
    }
  }

  return (
    <li className="cover-card">
      <ProductCover product={product} />
      <div className="cover-body">
        <div className="cover-title">
          <h2>{product.product_name}</h2>
          <span className="label" data-numeric="">
            v{versionText}
          </span>
        </div>
        <p className="pending card-size" data-numeric="">
          {product.download_size === null || product.download_size === undefined
            ? NO_BREAK_SPACE
            : formatSize(product.download_size)}
        </p>
        {running && <CardProgress job={job} />}
        <div className="row between card-actions">
          {isInstallable(product) && !running && (
            <button
              type="button"
              className="primary"
              disabled={busy || !hasRelease}
              onClick={() => void start(product, true)}
            >
              {primaryLabel(updateAvailable, updateState?.latest_version, record !== null)}
            </button>
          )}
          <ActionsMenu
            label={`More actions for ${product.product_name}${attention ? " — attention needed" : ""}`}
            attention={attention}
          >
            <ActionsMenuItem onClick={() => setDetailsOpen(true)}>
              {attention ? "Installation details · Attention" : "Installation details"}
            </ActionsMenuItem>
            <ActionsMenuItem onClick={() => setNotesOpen(true)} disabled={product.release_notes_md === null}>
              Release notes
            </ActionsMenuItem>
            {record !== null && (
              <ActionsMenuItem onClick={() => void uninstall()} disabled={busy} danger>
                Uninstall
              </ActionsMenuItem>
            )}
          </ActionsMenu>
        </div>
      </div>
      <InstallationDetailsDialog name={product.product_name} open={detailsOpen} onClose={() => setDetailsOpen(false)}>
        <InstalledDetails
          isVelmar={slug === VELMAR_SLUG}
          running={running}
          installState={installState}
          jobError={job?.stage === "failed" ? job.error : undefined}
          cardError={cardError}
        />
      </InstallationDetailsDialog>
      <ReleaseNotesDialog
        product={product}
        version={versionText}
        open={notesOpen}
        onClose={() => setNotesOpen(false)}
      />
    </li>
  );
}

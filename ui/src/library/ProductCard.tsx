import { memo, useEffect, useId, useRef, useState } from "react";
import { api, normalizeError } from "../api";
import { PoliteAnnouncer } from "../Announcement";
import { useDownloads } from "../downloads/DownloadsProvider";
import { ProgressBar } from "../downloads/ProgressBar";
import { VELMAR_SLUG } from "../downloads/runInstallJob";
import { SizeText } from "../SizeText";
import type { JobError } from "../downloads/types";
import type { Product } from "../records.generated";
import { ActionsMenu, ActionsMenuItem } from "./ActionsMenu";
import { CardProgress } from "./CardProgress";
import { formatSize } from "./formatSize";
import { InstallationDetailsDialog } from "./InstallationDetailsDialog";
import { InstalledDetails } from "./InstalledDetails";
import { isInstallable } from "./installable";
import { ProductCover } from "./ProductCover";
import { ReleaseNotesDialog } from "./ReleaseNotesDialog";
import { useCardAnnouncement } from "./useCardAnnouncement";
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

// The library draws its cards a few at a time; each step must not draw the earlier ones again.
export const ProductCard = memo(function ProductCard({ product, onSessionEnded }: Props) {
  const slug = product.product_slug;
  const { start, byslug, installed: installCounter } = useDownloads();
  const cardElement = useRef<HTMLLIElement>(null);
  const { installState, updateState, refresh } = useProductState(
    slug,
    product.latest_version,
    installCounter,
    cardElement,
  );
  const [busy, setBusy] = useState(false);
  // State lags a render behind; the ref refuses a second uninstall in the same instant.
  const uninstalling = useRef(false);
  // Set when an uninstall failure opens the details, whose message may sit below the fold.
  const revealFailure = useRef(false);
  const cardErrorNotice = useRef<HTMLParagraphElement>(null);
  // Where focus goes when the primary button gives way to a job's progress: the menu's button
  // stays for the card's whole life.
  const menuButton = useRef<HTMLElement | null>(null);
  const heading = useId();
  const primaryId = useId();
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
  const [told, tellUninstalled] = useCardAnnouncement(product.product_name, job);

  async function uninstall() {
    if (uninstalling.current) return;
    uninstalling.current = true;
    setBusy(true);
    setCardError(undefined);
    try {
      await api.uninstallProduct(slug);
      refresh();
      tellUninstalled();
    } catch (rejection) {
      const error = normalizeError(rejection);
      if (error.kind === "session_expired") {
        onSessionEnded();
      } else {
        revealFailure.current = true;
        setCardError(error);
        setDetailsOpen(true);
      }
    } finally {
      uninstalling.current = false;
      setBusy(false);
    }
  }

  // Runs after the dialog's own effect has opened it, so the notice can be scrolled to.
  useEffect(() => {
    if (!detailsOpen || !revealFailure.current) return;
    revealFailure.current = false;
    cardErrorNotice.current?.scrollIntoView?.({ block: "nearest" });
  }, [detailsOpen, cardError]);

  return (
    <li ref={cardElement} className="cover-card" aria-busy={busy || undefined}>
      <ProductCover product={product} />
      <div className="cover-body">
        <div className="cover-title">
          <h2 id={heading}>{product.product_name}</h2>
          <span className="label" data-numeric="">
            v{versionText}
          </span>
        </div>
        <p className="pending card-size" data-numeric="">
          {product.download_size === null || product.download_size === undefined
            ? NO_BREAK_SPACE
            : <SizeText text={formatSize(product.download_size)} />}
        </p>
        {running && <CardProgress job={job} />}
        <PoliteAnnouncer lines={[[slug, told]]} />
        {busy && !running && (
          <div className="progress-wrap">
            <ProgressBar total={1} label={`Uninstall ${product.product_name}`} />
          </div>
        )}
        <div className="row between card-actions">
          {isInstallable(product) && !running && (
            <button
              id={primaryId}
              type="button"
              className="primary"
              aria-labelledby={`${primaryId} ${heading}`}
              disabled={busy || !hasRelease}
              onClick={(event) => {
                // The button gives way to the progress block at once.
                if (event.currentTarget === document.activeElement) menuButton.current?.focus();
                void start(product, true);
              }}
            >
              {primaryLabel(updateAvailable, updateState?.latest_version, record !== null)}
            </button>
          )}
          <ActionsMenu
            label={`More actions for ${product.product_name}${attention ? " — attention needed" : ""}`}
            attention={attention}
            buttonRef={menuButton}
          >
            <ActionsMenuItem onClick={() => setDetailsOpen(true)} of={heading}>
              {attention ? "Installation details · Attention" : "Installation details"}
            </ActionsMenuItem>
            <ActionsMenuItem
              onClick={() => setNotesOpen(true)}
              disabled={product.release_notes_md === null}
              of={heading}
            >
              Release notes
            </ActionsMenuItem>
            {record !== null && (
              <ActionsMenuItem onClick={() => void uninstall()} disabled={busy} danger of={heading}>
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
          cardErrorRef={cardErrorNotice}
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
});

import type { Ref } from "react";
import type { JobError } from "../downloads/types";
import type { Bundle, InstallState } from "../records.generated";

const FORMAT_LABELS: Readonly<Record<Bundle["format"], string>> = { vst3: "VST3", au: "AU" };

interface Props {
  isVelmar: boolean;
  running: boolean;
  installState: InstallState | undefined;
  jobError: JobError | undefined;
  cardError: JobError | undefined;
  cardErrorRef?: Ref<HTMLParagraphElement>;
}

/** The lines of a product's installation-details dialog. */
export function InstalledDetails({ isVelmar, running, installState, jobError, cardError, cardErrorRef }: Props) {
  const record = installState?.installed ?? null;
  const bundles = record?.bundles ?? [];
  const copies = installState?.system_wide_copies ?? [];
  return (
    <>
      <p className="pending" data-selectable="">
        {record ? `Installed version: ${record.version}` : "Not installed on this computer."}
      </p>
      {bundles.length > 0 && (
        <ul className="installed-where">
          {bundles.map((bundle) => (
            <li key={bundle.path}>
              <span className="format">{FORMAT_LABELS[bundle.format] ?? bundle.format}</span>
              <span className="where" data-selectable="">
                {bundle.path}
              </span>
            </li>
          ))}
        </ul>
      )}
      {isVelmar && !running && installState !== undefined && (
        <p className="pending" role="status" data-selectable="">
          {installState.factory
            ? `Factory library: ${installState.factory.path}`
            : "Factory library missing or incomplete. Install/Reinstall includes it."}
        </p>
      )}
      {copies.length > 0 && (
        <p className="notice notice-warn" role="status" data-selectable="">
          {`There is also a machine-wide copy your DAW will show alongside this one: ${copies.join(", ")}. The Hub did not put it there and will not remove it.`}
        </p>
      )}
      {jobError && (
        <p className="notice notice-error" role="alert">
          {jobError.message}
        </p>
      )}
      {cardError && (
        <p ref={cardErrorRef} className="notice notice-error" role="alert">
          {cardError.message}
        </p>
      )}
    </>
  );
}

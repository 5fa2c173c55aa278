import { useId } from "react";
import type { Product } from "../records.generated";
import { useModalDialog } from "./useModalDialog";
import "./dialogs.css";

interface Props {
  product: Pick<Product, "product_name" | "release_notes_md">;
  version: string;
  open: boolean;
  onClose: () => void;
}

/** Release notes as plain text: the Markdown is shown as typed, not rendered. */
export function ReleaseNotesDialog({ product, version, open, onClose }: Props) {
  const dialog = useModalDialog(open);
  const heading = useId();
  return (
    <dialog ref={dialog} className="notes-dialog" aria-labelledby={heading} onClose={onClose}>
      <div className="row between notes-head">
        <h2 id={heading}>
          {product.product_name}{" "}
          <span className="label" data-numeric="">
            v{version}
          </span>
        </h2>
        <button type="button" className="quiet" onClick={onClose}>
          Close
        </button>
      </div>
      <p className="notes-body" data-selectable="">
        {product.release_notes_md}
      </p>
    </dialog>
  );
}

import { useId, type ReactNode } from "react";
import { useModalDialog } from "./useModalDialog";
import "./dialogs.css";

interface Props {
  name: string;
  open: boolean;
  onClose: () => void;
  children?: ReactNode;
}

export function InstallationDetailsDialog({ name, open, onClose, children }: Props) {
  const dialog = useModalDialog(open);
  const heading = useId();
  return (
    <dialog ref={dialog} className="notes-dialog installation-dialog" aria-labelledby={heading} onClose={onClose}>
      <div className="row between notes-head">
        <h2 id={heading}>{name} · Installation details</h2>
        <button type="button" className="quiet" onClick={onClose}>
          Close
        </button>
      </div>
      <div className="stack installation-details">{children}</div>
    </dialog>
  );
}

import { useEffect, useRef, useState, type ReactNode } from "react";
import "./ActionsMenu.css";

function MoreIcon() {
  return (
    <svg width="18" height="18" viewBox="0 0 24 24" fill="currentColor" aria-hidden="true" focusable="false">
      <circle cx="5" cy="12" r="1.8" />
      <circle cx="12" cy="12" r="1.8" />
      <circle cx="19" cy="12" r="1.8" />
    </svg>
  );
}

interface MenuProps {
  label: string;
  attention?: boolean;
  children?: ReactNode;
}

/** A card's menu of further actions, opened from a three-dot button. */
export function ActionsMenu({ label, attention = false, children }: MenuProps) {
  const [open, setOpen] = useState(false);
  const menu = useRef<HTMLDetailsElement>(null);

  // Outside presses and Escape are only watched while the menu is open.
  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!menu.current?.contains(event.target as Node)) setOpen(false);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") setOpen(false);
    };
    document.addEventListener("pointerdown", onPointerDown);
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("pointerdown", onPointerDown);
      document.removeEventListener("keydown", onKeyDown);
    };
  }, [open]);

  return (
    <details ref={menu} className="menu" open={open} onToggle={(event) => setOpen(event.currentTarget.open)}>
      <summary className="menu-button" aria-label={label} title={label}>
        <MoreIcon />
        {attention && <span className="menu-attention" />}
      </summary>
      <ul className="menu-list" onClick={() => setOpen(false)}>
        {children}
      </ul>
    </details>
  );
}

interface ItemProps {
  onClick: () => void;
  disabled?: boolean;
  danger?: boolean;
  children?: ReactNode;
}

export function ActionsMenuItem({ onClick, disabled = false, danger = false, children }: ItemProps) {
  return (
    <li>
      <button type="button" className={danger ? "menu-item danger" : "menu-item"} disabled={disabled} onClick={onClick}>
        {children}
      </button>
    </li>
  );
}

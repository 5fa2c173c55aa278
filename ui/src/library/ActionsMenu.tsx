import { useEffect, useId, useImperativeHandle, useRef, useState, type FocusEvent, type MouseEvent, type ReactNode, type Ref } from "react";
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
  /** The menu's own button, for a card that gives focus back to it. */
  buttonRef?: Ref<HTMLElement>;
  children?: ReactNode;
}

/** A card's menu of further actions, opened from a three-dot button. */
export function ActionsMenu({ label, attention = false, buttonRef, children }: MenuProps) {
  const [open, setOpen] = useState(false);
  const menu = useRef<HTMLDetailsElement>(null);
  const button = useRef<HTMLElement>(null);
  useImperativeHandle(buttonRef, () => button.current as HTMLElement, []);

  // An entry that is hidden as the menu closes would drop focus to the page: it goes back to the
  // menu's button, which also makes that button the opener of any dialog the entry shows.
  function closeKeepingFocus() {
    if (menu.current?.contains(document.activeElement)) button.current?.focus();
    setOpen(false);
  }

  // Outside presses and Escape are only watched while the menu is open.
  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!menu.current?.contains(event.target as Node)) setOpen(false);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") closeKeepingFocus();
    };
    document.addEventListener("pointerdown", onPointerDown);
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("pointerdown", onPointerDown);
      document.removeEventListener("keydown", onKeyDown);
    };
  }, [open]);

  // The press itself opens or closes the menu. The browser's toggle event comes later, as a task
  // of its own: on a busy machine an entry can be chosen before it arrives, and a close asked of
  // state that still says "closed" would leave the menu open behind the entry's dialog.
  function toggleNow(event: MouseEvent<HTMLElement>) {
    event.preventDefault();
    setOpen(!menu.current?.open);
  }

  // Tabbing away closes the menu. Focus that goes nowhere (a press on the page) is left to the
  // pointer rule above, so a press on a disabled entry keeps the menu open.
  function onFocusOut(event: FocusEvent<HTMLDetailsElement>) {
    const next = event.relatedTarget as Node | null;
    if (next !== null && !event.currentTarget.contains(next)) setOpen(false);
  }

  return (
    <details
      ref={menu}
      className="menu"
      open={open}
      onToggle={(event) => setOpen(event.currentTarget.open)}
      onBlur={onFocusOut}
    >
      {/* A summary has no role of its own in WebKitGTK (an unknown object with no action and no
          state): it is said as the button it is, open or not. */}
      <summary
        ref={button}
        className="menu-button"
        role="button"
        aria-expanded={open}
        aria-label={label}
        title={label}
        onClick={toggleNow}
      >
        <MoreIcon />
        {attention && <span className="menu-attention" />}
      </summary>
      <ul className="menu-list" onClick={closeKeepingFocus}>
        {children}
      </ul>
    </details>
  );
}

interface ItemProps {
  onClick: () => void;
  disabled?: boolean;
  danger?: boolean;
  /** The id of an element whose text completes the entry's accessible name (the product's name). */
  of?: string;
  children?: ReactNode;
}

export function ActionsMenuItem({ onClick, disabled = false, danger = false, of, children }: ItemProps) {
  const id = useId();
  return (
    <li>
      <button
        id={id}
        type="button"
        className={danger ? "menu-item danger" : "menu-item"}
        disabled={disabled}
        aria-labelledby={of === undefined ? undefined : `${id} ${of}`}
        onClick={onClick}
      >
        {children}
      </button>
    </li>
  );
}

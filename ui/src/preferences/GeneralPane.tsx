import { useRef, type KeyboardEvent } from "react";
import type { Theme } from "../records.generated";
import { THEME_CHOICES } from "./panes";

// Arrow keys step through the choices and wrap around; Home and End go to either end.
const STEPS: Readonly<Record<string, (index: number, count: number) => number>> = {
  ArrowRight: (i, n) => (i + 1) % n,
  ArrowDown: (i, n) => (i + 1) % n,
  ArrowLeft: (i, n) => (i - 1 + n) % n,
  ArrowUp: (i, n) => (i - 1 + n) % n,
  Home: () => 0,
  End: (_i, n) => n - 1,
};

export function GeneralPane({ theme, onTheme }: { theme: Theme; onTheme: (theme: Theme) => void }) {
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const checked = Math.max(
    0,
    THEME_CHOICES.findIndex((choice) => choice.value === theme),
  );

  // As in any radio group: the group is one tab stop, and moving to a choice chooses it.
  function onKeyDown(event: KeyboardEvent<HTMLButtonElement>, index: number) {
    const step = STEPS[event.key];
    if (!step) return;
    event.preventDefault();
    const target = step(index, THEME_CHOICES.length);
    buttons.current[target]?.focus();
    onTheme(THEME_CHOICES[target].value);
  }

  return (
    <>
      <h2 className="pane-title">General</h2>
      <p className="pending">Theme</p>
      <div className="choices" role="radiogroup" aria-label="Theme">
        {THEME_CHOICES.map((choice, index) => (
          <button
            key={choice.value}
            ref={(element) => {
              buttons.current[index] = element;
            }}
            className="choice"
            type="button"
            role="radio"
            aria-checked={choice.value === theme}
            tabIndex={index === checked ? 0 : -1}
            onClick={() => onTheme(choice.value)}
            onKeyDown={(event) => onKeyDown(event, index)}
          >
            <span className={`swatch swatch-${choice.value}`} aria-hidden="true" />
            <span className="choice-label">{choice.label}</span>
            <span className="pending">{choice.hint}</span>
          </button>
        ))}
      </div>
    </>
  );
}

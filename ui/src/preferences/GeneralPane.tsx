import type { Theme } from "../records";
import { THEME_CHOICES } from "./panes";

export function GeneralPane({ theme, onTheme }: { theme: Theme; onTheme: (theme: Theme) => void }) {
  return (
    <>
      <h2 className="pane-title">General</h2>
      <p className="pending">Theme</p>
      <div className="choices" role="radiogroup" aria-label="Theme">
        {THEME_CHOICES.map((choice) => (
          <button
            key={choice.value}
            className="choice"
            type="button"
            role="radio"
            aria-checked={choice.value === theme}
            onClick={() => onTheme(choice.value)}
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

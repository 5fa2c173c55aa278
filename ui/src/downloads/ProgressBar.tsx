import "./ProgressBar.css";

/** A slim bar; without a value it is indeterminate. */
export function ProgressBar({ value, total, label }: { value?: number; total: number; label?: string }) {
  return <progress className="progress" max={Math.max(total, 1)} value={value} aria-label={label} />;
}

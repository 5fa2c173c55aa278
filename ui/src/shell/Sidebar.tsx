import type { ComponentType } from "react";
import { useDownloads } from "../downloads/DownloadsProvider";
import { runningJobCount } from "../downloads/jobs";
import { RunningJobsBadge } from "../downloads/RunningJobsBadge";
import { GearIcon, GridIcon, TrayDownIcon } from "../icons";

export type View = "products" | "downloads";

export const VIEWS: readonly { view: View; label: string; icon: ComponentType }[] = [
  { view: "products", label: "My Products", icon: GridIcon },
  { view: "downloads", label: "Downloads", icon: TrayDownIcon },
];

export function Sidebar({
  view,
  onView,
  onPreferences,
}: {
  view: View;
  onView: (view: View) => void;
  onPreferences: () => void;
}) {
  const running = runningJobCount(useDownloads().jobs);
  // Named outright while jobs run: the name from its content ran the label into the number
  // ("Downloads2"); this way it says what the number counts.
  const nameOf = (entry: (typeof VIEWS)[number]) =>
    entry.view === "downloads" && running > 0 ? `${entry.label}, ${running} running` : undefined;
  return (
    <aside className="sidebar">
      <p className="wordmark">ZORVA Works</p>
      <nav className="sidebar-nav" aria-label="Sections">
        {VIEWS.map((entry) => (
          <button
            key={entry.view}
            className="tab"
            type="button"
            aria-current={entry.view === view ? "page" : undefined}
            aria-label={nameOf(entry)}
            onClick={() => onView(entry.view)}
          >
            <entry.icon />
            <span>{entry.label}</span>
            {entry.view === "downloads" && <RunningJobsBadge count={running} />}
          </button>
        ))}
      </nav>
      <div className="sidebar-foot">
        <button className="tab" type="button" onClick={onPreferences}>
          <GearIcon />
          <span>Preferences</span>
        </button>
      </div>
    </aside>
  );
}

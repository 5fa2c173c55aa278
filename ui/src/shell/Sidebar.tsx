import type { ComponentType } from "react";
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
            onClick={() => onView(entry.view)}
          >
            <entry.icon />
            <span>{entry.label}</span>
            {entry.view === "downloads" && <RunningJobsBadge />}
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

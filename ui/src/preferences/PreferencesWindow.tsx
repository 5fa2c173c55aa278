import { useEffect, useRef, useState, type MouseEvent } from "react";
import { api, normalizeError } from "../api";
import { CloseIcon } from "../icons";
import type { HubErrorValue } from "../errors";
import type { AccountRow, SettingsView } from "../records.generated";
import { AccountPane } from "./AccountPane";
import { FilesPane } from "./FilesPane";
import { GeneralPane } from "./GeneralPane";
import { PANES, type Pane } from "./panes";
import { useFocusTrap } from "./useFocusTrap";

export { PANES, THEME_CHOICES } from "./panes";

export function PreferencesWindow({
  profile,
  settings,
  onSettings,
  onClose,
  onSignOut,
}: {
  profile: AccountRow | null;
  settings: SettingsView | null;
  onSettings: (settings: SettingsView) => void;
  onClose: () => void;
  onSignOut: () => Promise<void>;
}) {
  const [pane, setPane] = useState<Pane>("account");
  const [error, setError] = useState<HubErrorValue | null>(null);
  const panel = useRef<HTMLDivElement>(null);
  const firstPane = useRef<HTMLButtonElement>(null);

  useFocusTrap(panel, firstPane);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  // Nothing is disabled while a change runs: the answer, whenever it comes, replaces the settings.
  function run(change: () => Promise<SettingsView>) {
    setError(null);
    change().then(onSettings, (failure) => setError(normalizeError(failure)));
  }

  // Only a click on the dimmed background itself closes; clicks inside the panel bubble up here.
  function onBackground(event: MouseEvent<HTMLDivElement>) {
    if (event.target === event.currentTarget) onClose();
  }

  return (
    <div className="scrim" role="dialog" aria-modal="true" aria-label="Preferences" onClick={onBackground}>
      <div ref={panel} className="modal">
        <nav className="modal-side" aria-label="Preferences sections">
          <div className="modal-side-top">
            {PANES.map((entry) => (
              <button
                key={entry.pane}
                ref={entry.pane === PANES[0].pane ? firstPane : undefined}
                className="tab"
                type="button"
                aria-current={entry.pane === pane ? "page" : undefined}
                onClick={() => setPane(entry.pane)}
              >
                <entry.icon />
                <span>{entry.label}</span>
              </button>
            ))}
          </div>
          <div className="modal-side-foot">
            <p className="label">Logged in as</p>
            <p className="signed-in-email" data-selectable="">
              {profile ? profile.email : "—"}
            </p>
          </div>
        </nav>
        <section className="modal-body">
          <button className="modal-close" type="button" aria-label="Close" onClick={onClose}>
            <CloseIcon />
          </button>
          {error && (
            <p className="notice notice-error" role="alert">
              {error.message}
            </p>
          )}
          {pane === "account" && <AccountPane profile={profile} onSignOut={onSignOut} />}
          {pane === "general" && (
            <GeneralPane theme={settings?.theme ?? "system"} onTheme={(theme) => run(() => api.setTheme(theme))} />
          )}
          {pane === "files" && <FilesPane settings={settings} run={run} />}
        </section>
      </div>
    </div>
  );
}

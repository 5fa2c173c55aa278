import { api } from "../api";
import type { SettingsView } from "../records.generated";
import { LOCATION_ROWS } from "./panes";

export function FilesPane({
  settings,
  run,
}: {
  settings: SettingsView | null;
  run: (change: () => Promise<SettingsView>) => void;
}) {
  const atDefaults = settings?.locations_are_default === true;
  return (
    <>
      <h2 className="pane-title">File management</h2>
      <ul className="locations">
        {LOCATION_ROWS.map((row) => (
          <li key={row.key}>
            <span className="location-label">{row.label}</span>
            <span className="location-path" data-selectable="">
              {settings ? settings[row.field] : "—"}
            </span>
            <span className="pending">{row.hint}</span>
            <div className="row">
              <button className="quiet" type="button" onClick={() => run(() => api.chooseLocation(row.key))}>
                Change…
              </button>
              <button className="linkish" type="button" onClick={() => void api.revealLocation(row.key)}>
                Show in Finder
              </button>
            </div>
          </li>
        ))}
      </ul>
      <hr className="rule" />
      <p className="pending">Plug-ins are told where these are, so content installed here is found wherever you put it.</p>
      <hr className="rule" />
      <div className="row">
        <button className="quiet" type="button" disabled={atDefaults} onClick={() => run(api.restoreDefaultLocations)}>
          Restore defaults
        </button>
        {atDefaults && <span className="pending">Already the defaults.</span>}
      </div>
    </>
  );
}

import { api, describeError, uiLog } from "../api";
import type { Location, SettingsView } from "../records.generated";
import { LOCATION_ROWS } from "./panes";

// Not waited for, and a failure (no file manager on this desktop) is not shown: it is only logged.
function reveal(location: Location) {
  api.revealLocation(location).catch((failure: unknown) => {
    uiLog("warn", `Show in Finder (${location}) failed: ${describeError(failure)}`);
  });
}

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
              <button className="linkish" type="button" onClick={() => reveal(row.key)}>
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

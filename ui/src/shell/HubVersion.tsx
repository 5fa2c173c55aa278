import { useRef, useState } from "react";
import { api, normalizeError } from "../api";
import type { HubErrorValue } from "../errors";
import type { HubUpdate } from "../records.generated";
import { HubVersionFailure } from "./HubVersionFailure";

export function HubVersion({ version }: { version: string }) {
  const [checking, setChecking] = useState(false);
  const [result, setResult] = useState<HubUpdate | null>(null);
  const [installing, setInstalling] = useState(false);
  const [error, setError] = useState<HubErrorValue | null>(null);
  const checkBusy = useRef(false);
  const installBusy = useRef(false);

  async function check() {
    if (checkBusy.current) return;
    checkBusy.current = true;
    setChecking(true);
    setError(null);
    try {
      setResult(await api.checkHubUpdate());
    } catch (failure) {
      setError(normalizeError(failure));
    } finally {
      checkBusy.current = false;
      setChecking(false);
    }
  }

  // On success the native side ends the application while the installer runs, so there is
  // nothing to undo; only a failure makes the link usable again.
  async function install() {
    if (installBusy.current) return;
    installBusy.current = true;
    setInstalling(true);
    setError(null);
    try {
      await api.installHubUpdate();
    } catch (failure) {
      setError(normalizeError(failure));
      installBusy.current = false;
      setInstalling(false);
    }
  }

  return (
    <div className="hub-version">
      <span className="pending" data-numeric="">
        {`ZORVA Hub ${version}`}
      </span>
      {/* Marked, not disabled, while pending: a disabled link would drop focus to the page, and
          the keyboard would have nowhere to go on from. A press meanwhile does nothing. */}
      {result?.available ? (
        <button className="linkish" type="button" aria-disabled={installing || undefined} onClick={() => void install()}>
          {installing ? "Updating…" : `Update to ${result.new_version ?? ""}`}
        </button>
      ) : (
        <button className="linkish" type="button" aria-disabled={checking || undefined} onClick={() => void check()}>
          {checking ? "Checking…" : result ? "Up to date" : "Check for updates"}
        </button>
      )}
      {error && <HubVersionFailure message={error.message} />}
    </div>
  );
}

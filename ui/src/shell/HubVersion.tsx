import { useRef, useState } from "react";
import { Announcement } from "../Announcement";
import { api, normalizeError } from "../api";
import type { HubErrorValue } from "../errors";
import type { HubUpdate } from "../records.generated";
import { HubVersionFailure } from "./HubVersionFailure";

// What the link reads once a check has answered.
function outcomeText(result: HubUpdate): string {
  return result.available ? `Update to ${result.new_version ?? ""}` : "Up to date";
}

export function HubVersion({ version }: { version: string }) {
  const [checking, setChecking] = useState(false);
  const [result, setResult] = useState<HubUpdate | null>(null);
  const [installing, setInstalling] = useState(false);
  const [error, setError] = useState<HubErrorValue | null>(null);
  // The outcome of the last check, for assistive technology: the link's new text is not told
  // when it changes under focus. Emptied when a check or an install starts, so that the same
  // outcome found again is told again and a stale one is not read beside "Updating…".
  const [told, setTold] = useState("");
  const checkBusy = useRef(false);
  const installBusy = useRef(false);

  async function check() {
    if (checkBusy.current) return;
    checkBusy.current = true;
    setChecking(true);
    setError(null);
    setTold("");
    try {
      const answer = await api.checkHubUpdate();
      setResult(answer);
      setTold(outcomeText(answer));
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
    setTold("");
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
      {/* Always there, so that its first text is heard too; not drawn, and placed against the bar
          (.hub-version is its containing block), so it takes no room in the row. First in the
          row: right after the link, a Shift+Tab from a clicked link whose text had changed stayed
          on the link in WebKitGTK. */}
      <div className="visually-hidden" role="status">
        <Announcement text={told} />
      </div>
      <span className="pending" data-numeric="">
        {`ZORVA Hub ${version}`}
      </span>
      {/* Marked, not disabled, while pending: a disabled link would drop focus to the page, and
          the keyboard would have nowhere to go on from. A press meanwhile does nothing. */}
      {result?.available ? (
        <button className="linkish" type="button" aria-disabled={installing || undefined} onClick={() => void install()}>
          {installing ? "Updating…" : outcomeText(result)}
        </button>
      ) : (
        <button className="linkish" type="button" aria-disabled={checking || undefined} onClick={() => void check()}>
          {checking ? "Checking…" : result ? outcomeText(result) : "Check for updates"}
        </button>
      )}
      {error && <HubVersionFailure message={error.message} />}
    </div>
  );
}

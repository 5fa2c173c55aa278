import { useCallback, useEffect, useRef, useState } from "react";
import { api, appVersion, normalizeError } from "../api";
import { DownloadsProvider } from "../downloads/DownloadsProvider";
import { DownloadsView } from "../downloads/DownloadsView";
import { ProductsView } from "../library/ProductsView";
import { PreferencesWindow } from "../preferences/PreferencesWindow";
import { useTheme } from "../preferences/useTheme";
import type { Account, AccountRow, SettingsView } from "../records";
import { HubVersion } from "./HubVersion";
import { Sidebar, type View } from "./Sidebar";
import { SignInForm } from "./SignInForm";

export type Phase = "checking" | "signed-out" | "signed-in";

export const OFFLINE_NOTICE =
  "Could not check your account — you appear to be offline. Sign in once you are connected.";
export const SESSION_ENDED_NOTICE = "Your session has ended. Please sign in again.";

export function App() {
  const [phase, setPhase] = useState<Phase>("checking");
  const [account, setAccount] = useState<Account | null>(null);
  const [profile, setProfile] = useState<AccountRow | null>(null);
  const [settings, setSettings] = useState<SettingsView | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [version, setVersion] = useState("");
  const [view, setView] = useState<View>("products");
  const [preferencesOpen, setPreferencesOpen] = useState(false);
  // Strict mode runs effects twice per mount; the start-up calls must go out once.
  const started = useRef(false);

  useTheme(settings);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    appVersion().then(setVersion, () => setVersion(""));
    api.getSettings().then(setSettings, () => setSettings(null));
    api.restoreSession().then(
      (restored) => {
        setAccount(restored);
        setPhase(restored ? "signed-in" : "signed-out");
      },
      (failure) => {
        const error = normalizeError(failure);
        setNotice(error.kind === "offline" ? OFFLINE_NOTICE : error.message);
        setPhase("signed-out");
      },
    );
  }, []);

  useEffect(() => {
    if (phase !== "signed-in") {
      setProfile(null);
      return;
    }
    api.profile().then(setProfile, () => {});
  }, [phase]);

  const onSignedIn = useCallback((signedIn: Account) => {
    setAccount(signedIn);
    setNotice(null);
    setPhase("signed-in");
    setView("products");
  }, []);

  // The only road back to the sign-in screen for an expired session; it sends nothing.
  const onSessionEnded = useCallback(() => {
    setAccount(null);
    setPreferencesOpen(false);
    setNotice(SESSION_ENDED_NOTICE);
    setPhase("signed-out");
  }, []);

  // A failed sign_out is deliberately left uncaught: it reaches the unhandled-rejection log.
  const onSignOut = useCallback(async () => {
    try {
      await api.signOut();
    } finally {
      setAccount(null);
      setProfile(null);
      setPreferencesOpen(false);
      setNotice(null);
      setPhase("signed-out");
    }
  }, []);

  const closePreferences = useCallback(() => setPreferencesOpen(false), []);

  if (phase !== "signed-in") {
    return (
      <div className="shell plain">
        <main className="content">
          {phase === "checking" ? (
            <p className="label centred">Checking your account…</p>
          ) : (
            <SignInForm onSignedIn={onSignedIn} notice={notice} />
          )}
        </main>
      </div>
    );
  }

  const shownProfile = profile ?? (account ? { email: account.email, full_name: null } : null);
  return (
    <DownloadsProvider onSessionEnded={onSessionEnded}>
      <div className="shell">
        <Sidebar view={view} onView={setView} onPreferences={() => setPreferencesOpen(true)} />
        <div className="pane">
          <main className="content">
            <div className="column">
              {view === "products" ? <ProductsView onSessionEnded={onSessionEnded} /> : <DownloadsView />}
            </div>
          </main>
          <footer className="statusbar">
            <HubVersion version={version} />
          </footer>
        </div>
      </div>
      {preferencesOpen && (
        <PreferencesWindow
          profile={shownProfile}
          settings={settings}
          onSettings={setSettings}
          onClose={closePreferences}
          onSignOut={onSignOut}
        />
      )}
    </DownloadsProvider>
  );
}

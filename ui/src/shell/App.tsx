import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { api, appVersion, normalizeError } from "../api";
import { DownloadsProvider } from "../downloads/DownloadsProvider";
import { DownloadsView } from "../downloads/DownloadsView";
import { ProductsView } from "../library/ProductsView";
import { PreferencesWindow } from "../preferences/PreferencesWindow";
import { useTheme } from "../preferences/useTheme";
import type { Account, AccountRow, SettingsView } from "../records.generated";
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
  // A second "Log out" while the first is pending would send a second sign_out.
  const signingOut = useRef(false);
  const content = useRef<HTMLElement>(null);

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

  // Each view opens at its top: the two views share one scrolling area.
  useLayoutEffect(() => {
    if (content.current) content.current.scrollTop = 0;
  }, [view]);

  // The window leaves the shell either way. A sign_out that failed (the stored sign-in could not
  // be deleted, so the next start would sign the user back in) is said on the sign-in screen, and
  // still reaches the unhandled-rejection log.
  const onSignOut = useCallback(async () => {
    if (signingOut.current) return;
    signingOut.current = true;
    try {
      await api.signOut();
      setNotice(null);
    } catch (failure) {
      setNotice(normalizeError(failure).message);
      throw failure;
    } finally {
      signingOut.current = false;
      setAccount(null);
      setProfile(null);
      setPreferencesOpen(false);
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
      <div className="shell" inert={preferencesOpen}>
        <Sidebar view={view} onView={setView} onPreferences={() => setPreferencesOpen(true)} />
        <div className="pane">
          <main ref={content} className="content">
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

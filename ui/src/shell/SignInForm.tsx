import { useRef, useState, type FormEvent } from "react";
import { api, normalizeError } from "../api";
import type { HubErrorValue } from "../errors";
import type { Account } from "../records.generated";

export const MAKER_DOMAIN = "zorvaworks.com";

export function SignInForm({ onSignedIn, notice }: { onSignedIn: (account: Account) => void; notice: string | null }) {
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [signingIn, setSigningIn] = useState(false);
  const [error, setError] = useState<HubErrorValue | null>(null);
  // State lags a render behind; the ref refuses a second submit in the same instant.
  const busy = useRef(false);

  async function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (busy.current) return;
    busy.current = true;
    setSigningIn(true);
    setError(null);
    try {
      onSignedIn(await api.signIn(email, password));
    } catch (failure) {
      setError(normalizeError(failure));
      setPassword("");
    } finally {
      busy.current = false;
      setSigningIn(false);
    }
  }

  return (
    <div className="centred stack">
      <h1 className="title">Sign in</h1>
      <p className="subtitle">
        {`The same account you use on ${MAKER_DOMAIN}. Everything you own appears here.`}
      </p>
      {notice && (
        <p className="notice notice-info" role="status">
          {notice}
        </p>
      )}
      {error && (
        <p className="notice notice-error" role="alert">
          {error.message}
        </p>
      )}
      <form className="stack" onSubmit={submit}>
        <div className="field">
          <label htmlFor="email">Email</label>
          <input
            id="email"
            type="email"
            autoFocus
            autoComplete="username"
            autoCapitalize="off"
            autoCorrect="off"
            spellCheck={false}
            required
            disabled={signingIn}
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
        </div>
        <div className="field">
          <label htmlFor="password">Password</label>
          <input
            id="password"
            type="password"
            autoComplete="current-password"
            required
            disabled={signingIn}
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </div>
        <button className="primary" type="submit" disabled={signingIn}>
          {signingIn ? "Signing in…" : "Sign in"}
        </button>
      </form>
      <div className="row">
        <button className="linkish" type="button" onClick={() => void api.openPage("sign-up")}>
          Create an account
        </button>
        <span className="sep">·</span>
        <button className="linkish" type="button" onClick={() => void api.openPage("reset-password")}>
          Forgot your password?
        </button>
      </div>
      <p className="footnote">
        Your password is never stored on this computer. Staying signed in uses the system keychain.
      </p>
    </div>
  );
}

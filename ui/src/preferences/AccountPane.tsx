import { useState } from "react";
import { api } from "../api";
import type { AccountRow } from "../records.generated";
import { initials } from "./initials";

export function AccountPane({ profile, onSignOut }: { profile: AccountRow | null; onSignOut: () => Promise<void> }) {
  const [signingOut, setSigningOut] = useState(false);
  const name = typeof profile?.full_name === "string" && profile.full_name !== "" ? profile.full_name : "No name set";
  return (
    <>
      <h2 className="pane-title">My Account</h2>
      <div className="identity">
        <div className="avatar" aria-hidden="true">
          {initials(profile)}
        </div>
        <div>
          <p className="identity-name">{name}</p>
          <p className="pending" data-selectable="">
            {profile ? profile.email : "—"}
          </p>
        </div>
      </div>
      <button className="linkish" type="button" onClick={() => void api.openPage("account")}>
        Manage account
      </button>
      <p className="pending">Opens your account in the browser, where you can change your name, email or password.</p>
      <hr className="rule" />
      <div className="row">
        {/* Marked, not disabled, while pending: a disabled button would drop focus to the page. */}
        <button
          className="quiet danger"
          type="button"
          aria-disabled={signingOut || undefined}
          aria-busy={signingOut || undefined}
          onClick={() => {
            if (signingOut) return;
            setSigningOut(true);
            void onSignOut();
          }}
        >
          Log out
        </button>
      </div>
    </>
  );
}

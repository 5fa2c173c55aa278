import type { Account, AccountRow, SettingsView } from "../records.generated";

export const ACCOUNT: Account = { id: "u-1", email: "blue.heron@example.com", email_confirmed: true };
export const PROFILE: AccountRow = { email: "blue.heron@example.com", full_name: "Blue Heron" };

export function settingsView(overrides: Partial<SettingsView> = {}): SettingsView {
  return {
    theme: "system",
    download_dir: "/home/u/.local/share/app.zorvaworks.hub/staging",
    plugin_dir: "/home/u/.local/share/Programs/Common/VST3",
    content_dir: "/home/u/.config/ZORVA Works/Content",
    locations_are_default: true,
    ...overrides,
  };
}

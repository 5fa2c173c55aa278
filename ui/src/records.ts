// Records of the shell and the preferences as the native side sends them.

export type ErrorKind =
  | "offline"
  | "credentials"
  | "session_expired"
  | "server"
  | "keychain"
  | "untrusted"
  | "not_yet_released"
  | "internal";

export interface HubErrorValue {
  kind: ErrorKind | string;
  message: string;
}

export interface Account {
  id: string;
  email: string;
  email_confirmed: boolean;
}

export interface AccountRow {
  email: string;
  full_name: string | null;
}

export type Theme = "dark" | "light" | "system";
export type Location = "download" | "plugin" | "content";
export type AccountPage = "sign-up" | "reset-password" | "account";

export interface SettingsView {
  theme: Theme;
  download_dir: string;
  plugin_dir: string;
  content_dir: string;
  locations_are_default: boolean;
}

export interface HubUpdate {
  available: boolean;
  current_version: string;
  new_version: string | null;
  notes: string | null;
}

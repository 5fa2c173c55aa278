import type { ComponentType } from "react";
import { FolderIcon, PersonIcon, SlidersIcon } from "../icons";
import type { Location, Theme } from "../records.generated";

export type Pane = "account" | "general" | "files";

export const PANES: readonly { pane: Pane; label: string; icon: ComponentType }[] = [
  { pane: "account", label: "My Account", icon: PersonIcon },
  { pane: "general", label: "General", icon: SlidersIcon },
  { pane: "files", label: "File management", icon: FolderIcon },
];

export const THEME_CHOICES: readonly { value: Theme; label: string; hint: string }[] = [
  { value: "dark", label: "Dark", hint: "Always dark" },
  { value: "light", label: "Light", hint: "Always light" },
  { value: "system", label: "System", hint: "Follow this computer" },
];

export const LOCATION_ROWS: readonly {
  key: Location;
  label: string;
  field: "download_dir" | "plugin_dir" | "content_dir";
  hint: string;
}[] = [
  { key: "download", label: "Downloads", field: "download_dir", hint: "Where installers are kept while they are checked." },
  {
    key: "plugin",
    label: "Plug-ins",
    field: "plugin_dir",
    hint: "Where plug-ins are installed. Your DAW must scan this folder.",
  },
  {
    key: "content",
    label: "Content",
    field: "content_dir",
    hint: "Sample libraries and expansions. Sample content runs to gigabytes, so this is the one worth putting on another drive.",
  },
];

import type { ReactNode } from "react";

export function DownloadsProvider(props: { children?: ReactNode }): ReactNode {
  return props.children ?? null;
}

export function useDownloads(): never {
  throw new Error("useDownloads must be used inside a DownloadsProvider");
}

import type { ReactNode } from "react";

export function DownloadsProvider(props: { children?: ReactNode; onSessionEnded: () => void }) {
  return <>{props.children}</>;
}

export function useDownloads(): { jobs: []; installed: number } {
  throw new Error("useDownloads outside DownloadsProvider");
}

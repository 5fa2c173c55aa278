export function DownloadsView(): JSX.Element | null {
  return null;
}

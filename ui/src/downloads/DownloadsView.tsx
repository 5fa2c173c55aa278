export function DownloadsView() {
  return null;
}

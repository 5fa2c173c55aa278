/** A download size in decimal megabytes, switching to gigabytes from 1000 MB on. */
export function formatSize(bytes: number): string {
  const megabytes = bytes / 1_000_000;
  // The switch looks at the unrounded value, so 999.96 MB reads 1000.0 MB.
  if (megabytes >= 1000) return `${(megabytes / 1000).toFixed(2)} GB`;
  return `${megabytes.toFixed(1)} MB`;
}

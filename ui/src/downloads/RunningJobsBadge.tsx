/**
 * The sidebar's count of unfinished install jobs; no badge at all when none runs. The polite live
 * region around it stays in place, so the count is announced as it appears and changes. The drawn
 * number alone would be announced as a bare "2"; assistive technology hears "2 running" instead,
 * which is not drawn.
 */
export function RunningJobsBadge({ count }: { count: number }) {
  return (
    <span className="badge-live" aria-live="polite">
      {count > 0 && (
        <>
          <span className="badge" data-numeric="" aria-hidden="true">
            {count}
          </span>
          <span className="visually-hidden">{`${count} running`}</span>
        </>
      )}
    </span>
  );
}

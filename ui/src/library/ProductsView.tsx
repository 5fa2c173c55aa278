import { useEffect, useState } from "react";
import { api, normalizeError } from "../api";
import type { JobError } from "../downloads/types";
import { ProductCard } from "./ProductCard";
import type { Product } from "../records.generated";
import { createRefreshQueue } from "./refreshQueue";
import { isDamagedRecordRefusal, RefreshOutcomeContext, type RefreshOutcomes } from "./refreshOutcomes";
import { useGrowingCount } from "./useGrowingCount";
import { RefreshQueueContext } from "./useProductState";
import "./ProductsView.css";

// Enough cards to fill the window with the list's answer; the rest follow a few per task.
export const FIRST_CARDS = 9;
export const CARDS_PER_STEP = 6;

interface Props {
  onSessionEnded: () => void;
}

/**
 * Says a damaged install record until the record reads again: once a read started after the
 * refusal finds a product in it (the reinstall the notice asks for has rebuilt it). A read that
 * was already under way when the refusal came says nothing about the rebuilt record.
 */
function recordNoticeOutcomes(setNotice: (change: (shown: string | undefined) => string | undefined) => void): RefreshOutcomes {
  let started = 0;
  let refusedAfter = Number.POSITIVE_INFINITY;
  return {
    reading: () => ++started,
    recorded(ticket) {
      if (ticket <= refusedAfter) return;
      refusedAfter = Number.POSITIVE_INFINITY;
      setNotice(() => undefined);
    },
    refused(failure: JobError) {
      if (!isDamagedRecordRefusal(failure)) return;
      refusedAfter = started;
      setNotice((shown) => shown ?? failure.message);
    },
  };
}

/** "My Products": the account's products as cover cards, asked for each time the view is shown. */
export function ProductsView({ onSessionEnded }: Props) {
  const [products, setProducts] = useState<Product[] | undefined>();
  const [error, setError] = useState<JobError | undefined>();
  const [queue] = useState(createRefreshQueue);
  // The cards keep their earlier state when a refresh is refused; a damaged install record is the
  // one refusal said here, once, since every product would otherwise just look not installed.
  const [recordNotice, setRecordNotice] = useState<string | undefined>();
  const [outcomes] = useState(() => recordNoticeOutcomes(setRecordNotice));
  const drawn = useGrowingCount(products?.length ?? 0, FIRST_CARDS, CARDS_PER_STEP);

  useEffect(() => () => queue.dispose(), [queue]);

  useEffect(() => {
    let shown = true;
    api.listProducts().then(
      (list) => {
        if (!shown) return;
        setProducts(list);
        setError(undefined);
      },
      (rejection: unknown) => {
        if (!shown) return;
        const failure = normalizeError(rejection);
        if (failure.kind === "session_expired") onSessionEnded();
        else setError(failure);
      },
    );
    return () => {
      shown = false;
    };
    // The list is asked for once per visit; a new handler from the shell is no reason to ask again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  if (error) {
    return (
      <p className="notice notice-error" role="alert">
        {error.message}
      </p>
    );
  }
  if (products === undefined) return <p className="label">Loading…</p>;
  return (
    <>
      <div className="view-head">
        <h1 className="title">My Products</h1>
      </div>
      {recordNotice !== undefined && (
        <p className="notice notice-error" role="alert" data-selectable="">
          {recordNotice}
        </p>
      )}
      {products.length === 0 ? (
        <div className="card">
          <p className="card-title">Nothing here yet.</p>
          <p className="pending">
            If you have just bought something it can take a minute to arrive. If you bought with a different email
            address, use the link in your receipt to attach it to this account.
          </p>
        </div>
      ) : (
        <RefreshQueueContext.Provider value={queue}>
          <RefreshOutcomeContext.Provider value={outcomes}>
            <ul className="covers">
              {products.slice(0, drawn).map((product) => (
                <ProductCard key={product.product_slug} product={product} onSessionEnded={onSessionEnded} />
              ))}
            </ul>
          </RefreshOutcomeContext.Provider>
        </RefreshQueueContext.Provider>
      )}
    </>
  );
}

import { coverMark, coverTileIndex } from "./coverTileIndex";
import type { Product } from "../records.generated";
import velmarPlanet from "../assets/velmar-cover.png";
import velmarWordmark from "../assets/velmar-wordmark.svg";
import zorvaCover from "../assets/zorva-cover.jpg";
import "./ProductCover.css";

// Products with a picture of their own; every other product gets a colour tile.
const COVER_ART: Readonly<Record<string, string>> = { zorva: zorvaCover };

export function ProductCover({ product }: { product: Pick<Product, "product_slug" | "product_name"> }) {
  const slug = product.product_slug;
  if (slug === "velmar") {
    return (
      <div className="cover velmar-cover" aria-hidden="true">
        <img className="velmar-cover-planet" src={velmarPlanet} alt="" />
        <img className="velmar-cover-wordmark" src={velmarWordmark} alt="" />
      </div>
    );
  }
  const art = COVER_ART[slug];
  if (art !== undefined) {
    return <img className="cover cover-art" src={art} alt="" aria-hidden="true" />;
  }
  return (
    <div className={`cover cover-${coverTileIndex(slug)}`} aria-hidden="true">
      <span className="cover-mark">{coverMark(product.product_name)}</span>
    </div>
  );
}

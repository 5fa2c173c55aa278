export function ProductsView(_props: { onSessionEnded: () => void }) {
  return null;
}

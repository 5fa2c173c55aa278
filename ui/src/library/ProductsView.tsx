export function ProductsView(): JSX.Element | null {
  return null;
}
